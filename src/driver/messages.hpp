// Every fixed text the converter writes to its console, in one table.
//
// The texts are Italian and fixed; only the closing line carries a variable
// part, the destination name. A console line is its text followed by CR LF
// (Console::printLine); an entry written with printText, and the fragments of
// the fatal report, are written as they stand. Nothing else ever reaches the
// console.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/failure.hpp"

namespace orbitrax::messages {

// The banner, first on every run: four lines, the two before the title and
// the one after it empty.
inline constexpr std::string_view kBanner[] = {
    "",
    "",
    "Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora",
    "",
};

// The word count, after the banner: each is followed by the usage text.
inline constexpr std::string_view kNoNames = "Mancano i due nomi dei file di ingresso e di uscita!";
inline constexpr std::string_view kOneName = "Manca un argomento!";

// The two name tests: each is followed by an empty line and the usage text.
// The destination's text is the same for both of its causes (a wrong
// extension, more than 12 bytes).
inline constexpr std::string_view kBadSourceName = "Nome file origine > 8 caratteri!";
inline constexpr std::string_view kBadDestinationName = "Nome file destinazione errato o > 8 caratteri!";

// Route::SourceOpenRoute's (run.cpp): followed by an empty line and the
// usage text. No blank at its end (52 characters).
inline constexpr std::string_view kSourceNotOpened = "Nome file di origine (testo ASCII) errato o mancante";

// Route::ReadWriteRoute's: its only line, with no empty line or usage text
// around it.
inline constexpr std::string_view kReadWriteFailure = "Errore in lettura o scrittura di un file";

// The usage text, five lines.
inline constexpr std::string_view kUsage[] = {
    "Utilizzare ORBITRAX con la seguente sintassi:",
    "",
    "VUZUDIV NomeFileOrigine.xxx NomeFileDestinazione.atr",
    "Esempio:",
    "ORBITRAX SkyMap.txt SkyMap.atr",
};

// Normal completion, after two empty lines: this text (printText), then the
// capitalised destination name on the same line (printLine). It ends in
// exactly one blank (25 characters), the only separation from the name.
inline constexpr std::string_view kClosing = "Importazione ultimata in ";

// The fatal report: a line end, the failure kind's text, these fragments, the
// code address, a line end; each one write.
inline constexpr std::string_view kFatalPlace[] = {
    " nel ", "riga ", "Manca il numero di riga in ", "modulo ", "ORBITRAX", " all'indirizzo ",
};
// The fatal report's key wait, on a terminal only: written between two line
// ends.
inline constexpr std::string_view kPressAKey = "Premere un tasto per tornare al sistema";

// The text of each failure kind, as the fatal report shows it; in the order of
// FailureKind, one row each.
struct FailureKindText {
  FailureKind kind;
  std::string_view text;
};
inline constexpr FailureKindText kFailureTexts[] = {
    {FailureKind::FileNotFound, "File non trovato"},
    {FailureKind::PathNotFound, "Percorso non trovato"},
    {FailureKind::AccessDenied, "Permesso negato"},
    {FailureKind::FileLocked, "File in uso"},
    {FailureKind::TooManyOpenFiles, "Troppi file aperti"},
    {FailureKind::DiskFull, "Disco pieno"},
    {FailureKind::DeviceIoError, "Errore di I/O della periferica"},
    {FailureKind::BadFileName, "Nome file errato"},
    {FailureKind::DeviceUnavailable, "Periferica non disponibile"},
    {FailureKind::BadRecordNumber, "Numero di record errato"},
    {FailureKind::DivisionByZero, "Divisione per zero"},
    {FailureKind::IllegalFunctionCall, "Chiamata di funzione non valida"},
    {FailureKind::Overflow, "Overflow"},
    {FailureKind::TypeMismatch, "Tipo non corrispondente"},
    {FailureKind::OutOfMemory, "Memoria esaurita"},
    {FailureKind::InternalError, "Errore interno"},
};

namespace detail {
constexpr bool failureTextsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kFailureTexts); ++i)
    if (static_cast<std::size_t>(kFailureTexts[i].kind) != i) return false;
  return true;
}
}  // namespace detail
// InternalError is the last kind: every kind has its row, at its own index.
static_assert(std::size(kFailureTexts) == static_cast<std::size_t>(FailureKind::InternalError) + 1);
static_assert(detail::failureTextsInKindOrder());

// Never empty; a value outside the enumeration reads as InternalError.
constexpr std::string_view failureText(FailureKind kind) noexcept {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kFailureTexts) ? kFailureTexts[index].text
                                          : kFailureTexts[std::size(kFailureTexts) - 1].text;
}

}  // namespace orbitrax::messages
