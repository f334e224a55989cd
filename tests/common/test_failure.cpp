#include <gtest/gtest.h>

#include <cerrno>

#include "common/failure.hpp"
#include "support/failures.hpp"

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

// A file call's failure keeps its errno and what it was doing; the kind
// comes from the errno unless given. Every other failure has neither.
TEST(Failure, FileFailuresCarryErrnoAndOperation) {
  const auto plain = support::raisedBy([] { raiseFailure(FailureKind::Overflow); });
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->errorNumber, 0);
  EXPECT_EQ(plain->operation, FileOperation::None);

  const auto system = support::raisedBy([] { raiseSystemFailure(FileOperation::Write, EFBIG); });
  ASSERT_TRUE(system);
  EXPECT_EQ(system->kind, FailureKind::DiskFull);
  EXPECT_EQ(system->errorNumber, EFBIG);
  EXPECT_EQ(system->operation, FileOperation::Write);
  EXPECT_NE(system->address, nullptr);

  const auto given = support::raisedBy([] { raiseFileFailure(FileOperation::Lock, FailureKind::FileLocked, EAGAIN); });
  ASSERT_TRUE(given);
  EXPECT_EQ(given->kind, FailureKind::FileLocked);
  EXPECT_EQ(given->errorNumber, EAGAIN);
  EXPECT_EQ(given->operation, FileOperation::Lock);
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
#ifdef EDQUOT
      {EDQUOT, FailureKind::DiskFull},
#endif
      {ENAMETOOLONG, FailureKind::BadFileName},
      {EINVAL, FailureKind::BadFileName},       {ENXIO, FailureKind::DeviceUnavailable},
      {ENOMEM, FailureKind::OutOfMemory},       {EIO, FailureKind::DeviceIoError},
      {EPIPE, FailureKind::DeviceIoError},      {EAGAIN, FailureKind::DeviceIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(failureKindFromErrno(c.e), c.kind) << c.e;
}

}  // namespace
}  // namespace orbitrax
