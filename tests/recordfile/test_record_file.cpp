#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "common/failure.hpp"
#include "recordfile/record_file.hpp"
#include "support/failures.hpp"
#include "support/fake_file_api.hpp"

namespace orbitrax {
namespace {

using support::FakeFileApi;
using support::failureOf;

OrbitRecord recordNamed(const char* name) {
  OrbitRecord r{};
  assignFixedText(r.name, name);
  setConstantFields(r);
  return r;
}

std::string encoded(const OrbitRecord& r) {
  EncodedRecord b;
  encodeRecord(r, b);
  return std::string(b.begin(), b.end());
}

TEST(RefuseRecordFileName, Table) {
  constexpr std::optional<FailureKind> kAccepted;
  constexpr std::optional<FailureKind> kBadName = FailureKind::BadFileName;
  struct Case {
    std::string name;
    std::optional<FailureKind> refusal;
  };
  const Case cases[] = {
      {"SKY.ATR", kAccepted},
      {"C:SKY.ATR", kAccepted},
      {"C:\\DIR\\X.ATR", kAccepted},
      {"../X.ATR", kAccepted},
      {"SKY ATR", kAccepted},
      {"CON.ATR", kAccepted},           // only a device word with ':' in place 5
      {"COM1.ATR", kAccepted},
      {"COM3:.ATR", kBadName},          // no device word, so its ':' in place 5 breaks the colon rule
      {"A+B.ATR", kBadName},
      {"A,B.ATR", kBadName},
      {"A;B.ATR", kBadName},
      {"A<B.ATR", kBadName},
      {"A=B.ATR", kBadName},
      {"A>B.ATR", kBadName},
      {"A[B.ATR", kBadName},
      {"A]B.ATR", kBadName},
      {"A|B.ATR", kBadName},
      {"A*.ATR", kBadName},
      {"A?.ATR", kBadName},
      {"A\"B.ATR", kBadName},
      {"A\x1F.ATR", kBadName},
      {std::string("A\x01.ATR"), kBadName},
      {":X.ATR", kBadName},
      {"AB:.ATR", kBadName},
      {"C::X.ATR", kBadName},
      {"\xE0.ATR", kAccepted},          // bytes 0x80 and above are not refused
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf([&] { refuseRecordFileName(c.name); }), c.refusal) << c.name;
}

// The refusal found names the device word, or the first refused byte.
TEST(RefuseRecordFileName, FoundWithItsPlace) {
  using Reason = NameRefusal::Reason;
  struct Case {
    const char* name;
    Reason reason;
    std::size_t position;
  };
  const Case cases[] = {
      {"SKY.ATR", Reason::None, 0},       {"C:SKY.ATR", Reason::None, 0},
      {"A|B;C.ATR", Reason::RefusedByte, 1}, {"AB:.ATR", Reason::RefusedByte, 2},
      {":X.ATR", Reason::RefusedByte, 0},  {"COM1:A|B.ATR", Reason::DeviceWord, 0},
      {"COM3:.ATR", Reason::RefusedByte, 4}, {"A.\x7F\x1F.ATR", Reason::RefusedByte, 3},
  };
  for (const auto& c : cases) {
    const NameRefusal r = findRecordFileNameRefusal(c.name);
    EXPECT_EQ(r.reason, c.reason) << c.name;
    EXPECT_EQ(r.position, c.position) << c.name;
  }
}

TEST(RefuseRecordFileName, DeviceWordsAnyCase) {
  for (const char* word : {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE", "cons",
                           "Lpt3", "pIpE"}) {
    EXPECT_EQ(failureOf([&] { refuseRecordFileName(std::string(word) + ":X.ATR"); }),
              FailureKind::DeviceUnavailable)
        << word;
    EXPECT_EQ(failureOf([&] { refuseRecordFileName(std::string(word) + ":"); }), FailureKind::DeviceUnavailable)
        << word;
  }
}

TEST(OrbitRecordFile, OpenCreatesAndCutsToZero) {
  FakeFileApi fs;
  fs.files["OLD.ATR"].bytes = std::string(1010, 'x');
  OrbitRecordFile f(fs);
  f.openRecordFile("OLD.ATR", "OLD.ATR");
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(f.nextRecordNumber(), 1u);
  EXPECT_EQ(fs.files["OLD.ATR"].bytes, "");
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open OLD.ATR RDWR|CREAT", "lock OLD.ATR", "ftruncate 0"}));
  f.openRecordFile("NEW.ATR", "NEW.ATR");
  EXPECT_TRUE(fs.files.count("NEW.ATR"));
}

TEST(OrbitRecordFile, OpenUsesTheTypedNameAndTestsTheCapitalised) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("sky.atr", "SKY.ATR");
  EXPECT_TRUE(fs.files.count("sky.atr"));
  EXPECT_FALSE(fs.files.count("SKY.ATR"));
  OrbitRecordFile g(fs);
  EXPECT_EQ(failureOf([&] { g.openRecordFile("com1:.atr", "COM1:.ATR"); }), FailureKind::DeviceUnavailable);
  EXPECT_FALSE(g.isOpen());
}

TEST(OrbitRecordFile, WriteOnlyFallbackButNoReadOnlyFallback) {
  FakeFileApi fs;
  fs.files["WO.ATR"] = {std::string(50, 'x'), false, false, true};
  OrbitRecordFile f(fs);
  f.openRecordFile("WO.ATR", "WO.ATR");
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(fs.files["WO.ATR"].bytes, "");
  EXPECT_EQ(fs.log,
            (std::vector<std::string>{"open WO.ATR RDWR|CREAT", "open WO.ATR WRONLY", "lock WO.ATR", "ftruncate 0"}));

  fs.log.clear();
  fs.files["RO.ATR"] = {std::string(50, 'x'), false, true, false};
  OrbitRecordFile g(fs);
  EXPECT_EQ(failureOf([&] { g.openRecordFile("RO.ATR", "RO.ATR"); }), FailureKind::AccessDenied);
  EXPECT_FALSE(g.isOpen());
  EXPECT_EQ(fs.files["RO.ATR"].bytes, std::string(50, 'x'));
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open RO.ATR RDWR|CREAT", "open RO.ATR WRONLY"}));
}

TEST(OrbitRecordFile, OpenFailuresRaiseTheErrnoKind) {
  FakeFileApi fs;
  fs.files["DIR.ATR"].directory = true;
  OrbitRecordFile f(fs);
  EXPECT_EQ(failureOf([&] { f.openRecordFile("DIR.ATR", "DIR.ATR"); }), FailureKind::AccessDenied);
  EXPECT_EQ(failureOf([&] { f.openRecordFile("NO/X.ATR", "NO/X.ATR"); }), FailureKind::FileNotFound);
  fs.openError = [](const std::string&, int) { return EMFILE; };
  EXPECT_EQ(failureOf([&] { f.openRecordFile("X.ATR", "X.ATR"); }), FailureKind::TooManyOpenFiles);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(fs.openCount(), 0u);
}

// A destination that cannot be cut (a FIFO, a device) fails at opening.
TEST(OrbitRecordFile, FailingTruncateFailsTheOpenAndCloses) {
  FakeFileApi fs;
  fs.ftruncateErrno = EINVAL;
  OrbitRecordFile f(fs);
  EXPECT_EQ(failureOf([&] { f.openRecordFile("X.ATR", "X.ATR"); }), FailureKind::BadFileName);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(fs.openCount(), 0u);
}

// The lock comes right after the open, before the cut. Another run's lock
// refuses the file untouched; a file system that cannot lock at all leaves
// it unlocked and the run goes on.
TEST(OrbitRecordFile, LockedBeforeTheCutAndRefusedUntouchedWhenAnotherRunHoldsIt) {
  struct Case {
    const char* what;
    int lockErrno;
    bool refused;
  };
  const Case cases[] = {
      {"lock granted", 0, false},
      {"another run holds it", EWOULDBLOCK, true},
      {"no lock records left", ENOLCK, false},
      {"file system without locks", EOPNOTSUPP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileApi fs;
    fs.files["X.ATR"].bytes = "OLDER";
    fs.lockErrno = c.lockErrno;
    OrbitRecordFile f(fs);
    if (c.refused) {
      EXPECT_EQ(failureOf([&] { f.openRecordFile("X.ATR", "X.ATR"); }), FailureKind::FileLocked);
      EXPECT_EQ(fs.log, (std::vector<std::string>{"open X.ATR RDWR|CREAT", "lock X.ATR", "close X.ATR"}));
      EXPECT_EQ(fs.files["X.ATR"].bytes, "OLDER");
      EXPECT_FALSE(f.isOpen());
      EXPECT_EQ(fs.openCount(), 0u);
    } else {
      f.openRecordFile("X.ATR", "X.ATR");
      EXPECT_EQ(fs.log, (std::vector<std::string>{"open X.ATR RDWR|CREAT", "lock X.ATR", "ftruncate 0"}));
      EXPECT_TRUE(f.isOpen());
    }
  }
}

// The check is asked about the descriptor just opened, before the lock and
// the cut; a refusal closes the file untouched and raises AccessDenied.
TEST(OrbitRecordFile, CheckedOnTheFileOpenedBeforeTheLockAndTheCut) {
  struct Refusing final : OpenedFileCheck {
    bool refuse = false;
    std::vector<int> asked;
    bool refuses(int fd) noexcept override {
      asked.push_back(fd);
      return refuse;
    }
  };
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "accepted");
    FakeFileApi fs;
    fs.files["X.ATR"].bytes = "OLDER";
    Refusing check;
    check.refuse = refuse;
    OrbitRecordFile f(fs);
    const auto raised = support::raisedBy([&] { f.openRecordFile("X.ATR", "X.ATR", &check); });
    EXPECT_EQ(check.asked, std::vector<int>{3});
    if (refuse) {
      ASSERT_TRUE(raised);
      EXPECT_EQ(raised->kind, FailureKind::AccessDenied);
      EXPECT_EQ(raised->operation, FileOperation::Stat);
      EXPECT_EQ(fs.log, (std::vector<std::string>{"open X.ATR RDWR|CREAT", "close X.ATR"}));
      EXPECT_EQ(fs.files["X.ATR"].bytes, "OLDER");
      EXPECT_FALSE(f.isOpen());
    } else {
      EXPECT_FALSE(raised);
      EXPECT_EQ(fs.log, (std::vector<std::string>{"open X.ATR RDWR|CREAT", "lock X.ATR", "ftruncate 0"}));
      EXPECT_TRUE(f.isOpen());
    }
  }
}

TEST(OrbitRecordFile, RecordsGoOneAfterAnotherWithOnePwriteEach) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  fs.log.clear();
  f.writeNextRecord(recordNamed("ONE"));
  f.writeNextRecord(recordNamed("TWO"));
  f.writeNextRecord(recordNamed("THREE"));
  EXPECT_EQ(f.nextRecordNumber(), 4u);
  EXPECT_EQ(fs.log, (std::vector<std::string>{"pwrite 101 @0", "pwrite 101 @101", "pwrite 101 @202"}));
  EXPECT_EQ(fs.files["X.ATR"].bytes,
            encoded(recordNamed("ONE")) + encoded(recordNamed("TWO")) + encoded(recordNamed("THREE")));
  f.closeRecordFile();
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(fs.openCount(), 0u);
}

// A short write is cut back, the file closed, then DiskFull raised.
TEST(OrbitRecordFile, ShortWriteCutsBackClosesAndRaises) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  f.writeNextRecord(recordNamed("ONE"));
  f.writeNextRecord(recordNamed("TWO"));
  fs.pwriteAccept = 48;
  fs.log.clear();
  EXPECT_EQ(failureOf([&] { f.writeNextRecord(recordNamed("THREE")); }), FailureKind::DiskFull);
  EXPECT_EQ(fs.log, (std::vector<std::string>{"pwrite 101 @202", "ftruncate 202", "close X.ATR"}));
  EXPECT_EQ(fs.files["X.ATR"].bytes, encoded(recordNamed("ONE")) + encoded(recordNamed("TWO")));
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(f.nextRecordNumber(), 3u);
}

TEST(OrbitRecordFile, ZeroByteWriteIsAShortWrite) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  fs.pwriteAccept = 0;
  EXPECT_EQ(failureOf([&] { f.writeNextRecord(recordNamed("ONE")); }), FailureKind::DiskFull);
  EXPECT_EQ(fs.files["X.ATR"].bytes, "");
  EXPECT_FALSE(f.isOpen());
}

TEST(OrbitRecordFile, FailedWriteRaisesTheErrnoKindAndCloses) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  f.writeNextRecord(recordNamed("ONE"));
  fs.pwriteErrno = EIO;
  fs.log.clear();
  EXPECT_EQ(failureOf([&] { f.writeNextRecord(recordNamed("TWO")); }), FailureKind::DeviceIoError);
  EXPECT_EQ(fs.log, (std::vector<std::string>{"pwrite 101 @101", "ftruncate 101", "close X.ATR"}));
  EXPECT_FALSE(f.isOpen());
  fs.pwriteErrno = EFBIG;
  OrbitRecordFile g(fs);
  g.openRecordFile("Y.ATR", "Y.ATR");
  EXPECT_EQ(failureOf([&] { g.writeNextRecord(recordNamed("ONE")); }), FailureKind::DiskFull);
}

// Every record up to the last whose offset (n - 1) x 101 fits in 32 bits
// goes to the file; the next raises BadRecordNumber and writes nothing. The
// limit is reached through the interface, writing every record before it to
// a file API that keeps no bytes.
TEST(OrbitRecordFile, OffsetMustFitIn32Bits) {
  struct CountingFiles : FakeFileApi {
    std::uint64_t writes = 0;
    std::size_t lastCount = 0;
    off_t lastOffset = -1;
    ssize_t pwrite(int, const void*, std::size_t count, off_t offset) override {
      ++writes;
      lastCount = count;
      lastOffset = offset;
      return static_cast<ssize_t>(count);
    }
  } fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  const std::vector<std::string> afterOpening = fs.log;
  const std::uint64_t last = 0xFFFFFFFFull / 101 + 1;  // (last-1)*101 <= 0xFFFFFFFF < last*101
  static_assert((0xFFFFFFFFull / 101) * 101 <= 0xFFFFFFFFull && (0xFFFFFFFFull / 101 + 1) * 101 > 0xFFFFFFFFull);
  static_assert(0xFFFFFFFFull / 101 + 1 == 42'524'429);  // the limit the README gives
  const OrbitRecord record = recordNamed("ANY");
  for (std::uint64_t n = 1; n <= last; ++n) f.writeNextRecord(record);
  EXPECT_EQ(fs.writes, last);
  EXPECT_EQ(fs.lastCount, 101u);
  EXPECT_EQ(static_cast<std::uint64_t>(fs.lastOffset), (last - 1) * 101);
  EXPECT_EQ(f.nextRecordNumber(), last + 1);
  const auto beyond = support::raisedBy([&] { f.writeNextRecord(recordNamed("BEYOND")); });
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->kind, FailureKind::BadRecordNumber);
  EXPECT_EQ(beyond->operation, FileOperation::Write);
  EXPECT_EQ(last, kMaxRecordCount);
  EXPECT_EQ(fs.writes, last);            // nothing written,
  EXPECT_EQ(fs.log, afterOpening);       // nothing cut back or closed
  EXPECT_TRUE(f.isOpen());
}

// Each failing file call raises with its errno (0 where it set none) and
// what it was doing, for the diagnostic that names them.
TEST(OrbitRecordFile, FailuresCarryTheCallAndItsErrno) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(FakeFileApi&)> arrange;
    bool opened;  // the failure comes after opening, in the write (or close)
    bool close;
    FailureKind kind;
    int errorNumber;
    FileOperation operation;
  };
  const Case cases[] = {
      {"a refused name", "X|.ATR", [](FakeFileApi&) {}, false, false, FailureKind::BadFileName, 0, FileOperation::None},
      {"open refused: the first errno", "X.ATR", [](FakeFileApi& fs) { fs.files["X.ATR"] = {"", false, true, false}; },
       false, false, FailureKind::AccessDenied, EACCES, FileOperation::Open},
      {"locked by another run", "X.ATR", [](FakeFileApi& fs) { fs.lockErrno = EWOULDBLOCK; }, false, false,
       FailureKind::FileLocked, EWOULDBLOCK, FileOperation::Lock},
      {"cannot be cut", "X.ATR", [](FakeFileApi& fs) { fs.ftruncateErrno = EINVAL; }, false, false,
       FailureKind::BadFileName, EINVAL, FileOperation::Truncate},
      {"write refused", "X.ATR", [](FakeFileApi& fs) { fs.pwriteErrno = EFBIG; }, true, false, FailureKind::DiskFull, EFBIG,
       FileOperation::Write},
      {"short write", "X.ATR", [](FakeFileApi& fs) { fs.pwriteAccept = 40; }, true, false, FailureKind::DiskFull, 0,
       FileOperation::Write},
      {"close", "X.ATR", [](FakeFileApi& fs) { fs.closeErrno = EIO; }, true, true, FailureKind::DeviceIoError, EIO,
       FileOperation::Close},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileApi fs;
    OrbitRecordFile f(fs);
    if (c.opened) f.openRecordFile(c.name, c.name);
    c.arrange(fs);
    const auto raised = support::raisedBy([&] {
      if (!c.opened) f.openRecordFile(c.name, c.name);
      else if (c.close) f.closeRecordFile();
      else f.writeNextRecord(recordNamed("ONE"));
    });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->kind, c.kind);
    EXPECT_EQ(raised->errorNumber, c.errorNumber);
    EXPECT_EQ(raised->operation, c.operation);
  }
}

TEST(OrbitRecordFile, CloseErrorRaisesAndTheFileCountsClosed) {
  FakeFileApi fs;
  OrbitRecordFile f(fs);
  f.openRecordFile("X.ATR", "X.ATR");
  fs.closeErrno = EIO;
  EXPECT_EQ(failureOf([&] { f.closeRecordFile(); }), FailureKind::DeviceIoError);
  EXPECT_FALSE(f.isOpen());
}

}  // namespace
}  // namespace orbitrax
