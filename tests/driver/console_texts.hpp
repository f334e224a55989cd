// The converter's fixed console texts as the tests expect them, byte for
// byte: every line ends in CR LF.
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::e2e {

// Console text helpers: a line is its text and CR LF.
inline std::string crlf(std::string_view text) { return std::string(text) + "\r\n"; }

// The four banner lines and the five usage lines.
inline std::string bannerText() {
  return crlf("") + crlf("") +
         crlf("Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora") + crlf("");
}
inline std::string usageText() {
  return crlf("Utilizzare ORBITRAX con la seguente sintassi:") + crlf("") +
         crlf("VUZUDIV NomeFileOrigine.xxx NomeFileDestinazione.atr") + crlf("Esempio:") +
         crlf("ORBITRAX SkyMap.txt SkyMap.atr");
}
// Normal completion after the banner: two empty lines and the closing line.
inline std::string closingText(std::string_view capitalisedDestination) {
  return crlf("") + crlf("") + crlf(std::string("Importazione ultimata in ") + std::string(capitalisedDestination));
}

}  // namespace orbitrax::e2e
