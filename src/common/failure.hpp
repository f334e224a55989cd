// The failure that every layer raises and only the driver catches.
//
// A failing operation never returns an error code: it throws a Failure that
// carries its kind (and the code address it was raised from) to whatever
// failure route the driver has armed at that moment. The routes print their
// own fixed message and do not look at the kind; only the fatal report shows
// it, as text. A file call's failure also carries its errno and what it was
// doing, for the line on standard error that says why.
#pragma once

#include <cstdint>

namespace orbitrax {

enum class FailureKind : std::uint8_t {
  // File system
  FileNotFound,
  PathNotFound,
  AccessDenied,
  FileLocked,  // another run holds the destination's lock
  TooManyOpenFiles,
  DiskFull,
  DeviceIoError,
  BadFileName,
  DeviceUnavailable,
  BadRecordNumber,
  // Arithmetic and the numeric text parse
  DivisionByZero,
  IllegalFunctionCall,
  Overflow,
  TypeMismatch,
  // Anything else the platform reports
  OutOfMemory,
  InternalError,
};

// What a failing file call was doing, so that a diagnostic can say it.
// None for every failure that is not a file call's: the arithmetic, the
// numeric text parse, a name refused before any call.
enum class FileOperation : std::uint8_t {
  None,
  Open,
  Stat,      // learning what a path names (fstat, stat)
  Lock,
  Truncate,
  Read,
  Write,
  Close,
};

struct Failure {
  FailureKind kind;
  // Code address of the call that raised the failure (return address of
  // raiseFailure); only the fatal report shows it.
  const void* address;
  // The errno of the system call that failed; 0 when none did (a short
  // write, a refused name, an arithmetic fault).
  int errorNumber = 0;
  FileOperation operation = FileOperation::None;
};

// Throws Failure{kind, caller's address}. Kept out of line so the address is
// that of the raising call.
[[noreturn]] void raiseFailure(FailureKind kind);

// Throws Failure{kind, caller's address, errorNumber, operation}: a file
// call's failure, with the errno it set (0 when it set none).
[[noreturn]] void raiseFileFailure(FileOperation operation, FailureKind kind, int errorNumber = 0);

// raiseFileFailure with the kind that errorNumber stands for
// (failureKindFromErrno).
[[noreturn]] void raiseSystemFailure(FileOperation operation, int errorNumber);

// Failure{kind, caller's address}, for a failure reported without being
// raised: when not even the memory to raise it can be had.
Failure failureAtCaller(FailureKind kind) noexcept;

// The failure kind a failing system call's errno stands for.
FailureKind failureKindFromErrno(int errorNumber) noexcept;

}  // namespace orbitrax
