// The converter's console texts as the tests expect them, byte for byte,
// each under one name. They are written out here, not taken from the
// driver's message table, so that a changed message shows. Every line ends
// in CR LF.
#pragma once

#include <string>
#include <string_view>

namespace orbitrax::support::console {

// A line: its text and CR LF.
inline std::string crlf(std::string_view text) { return std::string(text) + "\r\n"; }

// The banner's third line, the only one with text.
inline const std::string kBannerTitle = "Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora";
// The four banner lines, first on every run.
inline const std::string kBanner = crlf("") + crlf("") + crlf(kBannerTitle) + crlf("");
// The five usage lines.
inline const std::string kUsage = crlf("Utilizzare ORBITRAX con la seguente sintassi:") + crlf("") +
                                  crlf("VUZUDIV NomeFileOrigine.xxx NomeFileDestinazione.atr") + crlf("Esempio:") +
                                  crlf("ORBITRAX SkyMap.txt SkyMap.atr");

// The messages before the usage text, with the empty line that follows some.
inline const std::string kNoNames = crlf("Mancano i due nomi dei file di ingresso e di uscita!");
inline const std::string kOneName = crlf("Manca un argomento!");
inline const std::string kBadSourceName = crlf("Nome file origine > 8 caratteri!") + crlf("");
inline const std::string kBadDestinationName = crlf("Nome file destinazione errato o > 8 caratteri!") + crlf("");
inline const std::string kSourceNotOpened = crlf("Nome file di origine (testo ASCII) errato o mancante") + crlf("");

// The read/write failure route's one line.
inline const std::string kReadWriteFailure = crlf("Errore in lettura o scrittura di un file");

// The closing text, written on its own before the destination name.
inline const std::string kClosingText = "Importazione ultimata in ";
// Normal completion after the banner: two empty lines and the closing line.
inline std::string closingText(std::string_view capitalisedDestination) {
  return crlf("") + crlf("") + crlf(kClosingText + std::string(capitalisedDestination));
}

// The fatal report's prompt on a terminal, between two line ends.
inline const std::string kPressAKey = "Premere un tasto per tornare al sistema";
// The fatal report for a failure kind's text, as a regular expression: the
// code address is any two groups of four upper-case hexadecimal digits.
inline std::string fatalReportPattern(std::string_view kindText) {
  return "\r\n" + std::string(kindText) +
         " nel riga Manca il numero di riga in modulo ORBITRAX all'indirizzo [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

}  // namespace orbitrax::support::console
