#include "common/failure_text.hpp"

namespace orbitrax {

std::string_view failureText(FailureKind kind) noexcept {
  switch (kind) {
    case FailureKind::FileNotFound: return "File non trovato";
    case FailureKind::PathNotFound: return "Percorso non trovato";
    case FailureKind::AccessDenied: return "Permesso negato";
    case FailureKind::TooManyOpenFiles: return "Troppi file aperti";
    case FailureKind::DiskFull: return "Disco pieno";
    case FailureKind::DeviceIoError: return "Errore di I/O della periferica";
    case FailureKind::BadFileName: return "Nome file errato";
    case FailureKind::DeviceUnavailable: return "Periferica non disponibile";
    case FailureKind::BadRecordNumber: return "Numero di record errato";
    case FailureKind::DivisionByZero: return "Divisione per zero";
    case FailureKind::IllegalFunctionCall: return "Chiamata di funzione non valida";
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::TypeMismatch: return "Tipo non corrispondente";
    case FailureKind::OutOfMemory: return "Memoria esaurita";
    case FailureKind::InternalError: return "Errore interno";
  }
  return "Errore interno";
}

}  // namespace orbitrax
