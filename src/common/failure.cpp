#include "common/failure.hpp"

#include <cerrno>

// The code address of the call that raised a failure, for the fatal report.
// WebAssembly code has no address a report could show (emscripten would
// walk the JavaScript stack for one, with a copy of the module parsed at
// start-up): there a failure carries none.
#if defined(__EMSCRIPTEN__)
#define ORBITRAX_CALLER_ADDRESS() static_cast<const void*>(nullptr)
#else
#define ORBITRAX_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))
#endif

namespace orbitrax {

[[gnu::noinline]] void raiseFailure(FailureKind kind) {
  throw Failure{kind, ORBITRAX_CALLER_ADDRESS()};
}

[[gnu::noinline]] void raiseFileFailure(FileOperation operation, FailureKind kind, int errorNumber) {
  throw Failure{kind, ORBITRAX_CALLER_ADDRESS(), errorNumber, operation};
}

[[gnu::noinline]] void raiseSystemFailure(FileOperation operation, int errorNumber) {
  throw Failure{failureKindFromErrno(errorNumber), ORBITRAX_CALLER_ADDRESS(),
                errorNumber, operation};
}

[[gnu::noinline]] Failure failureAtCaller(FailureKind kind) noexcept {
  return Failure{kind, ORBITRAX_CALLER_ADDRESS()};
}

FailureKind failureKindFromErrno(int errorNumber) noexcept {
  switch (errorNumber) {
    case ENOENT: return FailureKind::FileNotFound;
    case ENOTDIR: return FailureKind::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return FailureKind::AccessDenied;
    case EMFILE:
    case ENFILE: return FailureKind::TooManyOpenFiles;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT  // not in every C library (Windows'); its adapter says ENOSPC
    case EDQUOT:
#endif
      return FailureKind::DiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: return FailureKind::BadFileName;
    case ENXIO:
    case ENODEV: return FailureKind::DeviceUnavailable;
    case ENOMEM: return FailureKind::OutOfMemory;
    default: return FailureKind::DeviceIoError;
  }
}

}  // namespace orbitrax
