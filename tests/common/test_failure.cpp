#include <gtest/gtest.h>

#include <cerrno>

#include "common/failure.hpp"
#include "common/failure_text.hpp"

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

TEST(FailureText, Table) {
  EXPECT_EQ(failureText(FailureKind::FileNotFound), "File non trovato");
  EXPECT_EQ(failureText(FailureKind::PathNotFound), "Percorso non trovato");
  EXPECT_EQ(failureText(FailureKind::AccessDenied), "Permesso negato");
  EXPECT_EQ(failureText(FailureKind::TooManyOpenFiles), "Troppi file aperti");
  EXPECT_EQ(failureText(FailureKind::DiskFull), "Disco pieno");
  EXPECT_EQ(failureText(FailureKind::DeviceIoError), "Errore di I/O della periferica");
  EXPECT_EQ(failureText(FailureKind::BadFileName), "Nome file errato");
  EXPECT_EQ(failureText(FailureKind::DeviceUnavailable), "Periferica non disponibile");
  EXPECT_EQ(failureText(FailureKind::BadRecordNumber), "Numero di record errato");
  EXPECT_EQ(failureText(FailureKind::DivisionByZero), "Divisione per zero");
  EXPECT_EQ(failureText(FailureKind::IllegalFunctionCall), "Chiamata di funzione non valida");
  EXPECT_EQ(failureText(FailureKind::Overflow), "Overflow");
  EXPECT_EQ(failureText(FailureKind::TypeMismatch), "Tipo non corrispondente");
  EXPECT_EQ(failureText(FailureKind::OutOfMemory), "Memoria esaurita");
  EXPECT_EQ(failureText(FailureKind::InternalError), "Errore interno");
}

}  // namespace
}  // namespace orbitrax
