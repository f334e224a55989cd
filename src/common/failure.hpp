// The failure that every layer raises and only the driver catches.
//
// A failing operation never returns an error code: it throws a Failure that
// carries its kind (and the code address it was raised from) to whatever
// failure route the driver has armed at that moment. The routes print their
// own fixed message and do not look at the kind; only the fatal report shows
// it, as text.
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

struct Failure {
  FailureKind kind;
  // Code address of the call that raised the failure (return address of
  // raiseFailure); only the fatal report shows it.
  const void* address;
};

// Throws Failure{kind, caller's address}. Kept out of line so the address is
// that of the raising call.
[[noreturn]] void raiseFailure(FailureKind kind);

// Failure{kind, caller's address}, for a failure reported without being
// raised: when not even the memory to raise it can be had.
Failure failureAtCaller(FailureKind kind) noexcept;

// The failure kind a failing system call's errno stands for.
FailureKind failureKindFromErrno(int errorNumber) noexcept;

}  // namespace orbitrax
