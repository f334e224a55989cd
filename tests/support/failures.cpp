#include "support/failures.hpp"

namespace orbitrax {

void PrintTo(FailureKind kind, std::ostream* os) { *os << support::kindName(kind); }

void PrintTo(FileOperation operation, std::ostream* os) {
  switch (operation) {
    case FileOperation::None: *os << "None"; return;
    case FileOperation::Open: *os << "Open"; return;
    case FileOperation::Stat: *os << "Stat"; return;
    case FileOperation::Lock: *os << "Lock"; return;
    case FileOperation::Truncate: *os << "Truncate"; return;
    case FileOperation::Read: *os << "Read"; return;
    case FileOperation::Write: *os << "Write"; return;
    case FileOperation::Close: *os << "Close"; return;
  }
  *os << "(not a FileOperation)";
}

}  // namespace orbitrax

namespace orbitrax::support {

std::string_view kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::FileNotFound: return "FileNotFound";
    case FailureKind::PathNotFound: return "PathNotFound";
    case FailureKind::AccessDenied: return "AccessDenied";
    case FailureKind::FileLocked: return "FileLocked";
    case FailureKind::TooManyOpenFiles: return "TooManyOpenFiles";
    case FailureKind::DiskFull: return "DiskFull";
    case FailureKind::DeviceIoError: return "DeviceIoError";
    case FailureKind::BadFileName: return "BadFileName";
    case FailureKind::DeviceUnavailable: return "DeviceUnavailable";
    case FailureKind::BadRecordNumber: return "BadRecordNumber";
    case FailureKind::DivisionByZero: return "DivisionByZero";
    case FailureKind::IllegalFunctionCall: return "IllegalFunctionCall";
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::TypeMismatch: return "TypeMismatch";
    case FailureKind::OutOfMemory: return "OutOfMemory";
    case FailureKind::InternalError: return "InternalError";
  }
  return "(not a FailureKind)";
}

}  // namespace orbitrax::support
