#include "common/failure.hpp"

#include <cerrno>

namespace orbitrax {

[[gnu::noinline]] void raiseFailure(FailureKind kind) {
  throw Failure{kind, __builtin_extract_return_addr(__builtin_return_address(0))};
}

[[gnu::noinline]] void raiseFileFailure(FileOperation operation, FailureKind kind, int errorNumber) {
  throw Failure{kind, __builtin_extract_return_addr(__builtin_return_address(0)), errorNumber, operation};
}

[[gnu::noinline]] void raiseSystemFailure(FileOperation operation, int errorNumber) {
  throw Failure{failureKindFromErrno(errorNumber), __builtin_extract_return_addr(__builtin_return_address(0)),
                errorNumber, operation};
}

[[gnu::noinline]] Failure failureAtCaller(FailureKind kind) noexcept {
  return Failure{kind, __builtin_extract_return_addr(__builtin_return_address(0))};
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
    case EDQUOT: return FailureKind::DiskFull;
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
