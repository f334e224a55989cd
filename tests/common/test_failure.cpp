#include <gtest/gtest.h>

#include <cerrno>

#include "common/failure.hpp"

namespace orbitrax {
namespace {

TEST(Failure, RaiseCarriesKindAndAddress) {
  try {
    raiseFailure(FailureKind::DiskFull);
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind, FailureKind::DiskFull);
    EXPECT_NE(f.address, nullptr);
  }
}

TEST(Failure, ErrnoMapping) {
  struct Case {
    int e;
    FailureKind kind;
  };
  const Case cases[] = {
      {ENOENT, FailureKind::FileNotFound},      {ENOTDIR, FailureKind::PathNotFound},
      {EACCES, FailureKind::AccessDenied},      {EPERM, FailureKind::AccessDenied},
      {EISDIR, FailureKind::AccessDenied},      {EROFS, FailureKind::AccessDenied},
      {EMFILE, FailureKind::TooManyOpenFiles},  {ENFILE, FailureKind::TooManyOpenFiles},
      {ENOSPC, FailureKind::DiskFull},          {EFBIG, FailureKind::DiskFull},
      {EDQUOT, FailureKind::DiskFull},          {ENAMETOOLONG, FailureKind::BadFileName},
      {EINVAL, FailureKind::BadFileName},       {ENXIO, FailureKind::DeviceUnavailable},
      {ENOMEM, FailureKind::OutOfMemory},       {EIO, FailureKind::DeviceIoError},
      {EPIPE, FailureKind::DeviceIoError},      {EAGAIN, FailureKind::DeviceIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(failureKindFromErrno(c.e), c.kind) << c.e;
}

}  // namespace
}  // namespace orbitrax
