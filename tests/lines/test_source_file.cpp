// The source file over a fake file system: what it opens, and what its
// failures carry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lines/source_file.hpp"
#include "support/failures.hpp"
#include "support/fake_file_api.hpp"

namespace orbitrax {
namespace {

using support::FakeFileApi;

TEST(SourceFile, OpensReadOnlyReadsInOrderAndCloses) {
  FakeFileApi fs;
  fs.files["S.TXT"].bytes = "abcdef";
  SourceFile source(fs);
  source.open("S.TXT");
  std::uint8_t buffer[4];
  EXPECT_EQ(source.readSome(buffer, 4), 4u);
  EXPECT_EQ(source.readSome(buffer, 4), 2u);
  EXPECT_EQ(source.readSome(buffer, 4), 0u);
  source.close();
  EXPECT_FALSE(source.isOpen());
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open S.TXT RDONLY", "close S.TXT"}));
}

// A file is read again from its start; a pipe cannot be, and says so.
TEST(SourceFile, RewindsWhereTheFileCanBeReadAgain) {
  FakeFileApi fs;
  fs.files["S.TXT"].bytes = "abc";
  fs.files["P"].bytes = "abc";
  fs.files["P"].seekable = false;
  for (const char* name : {"S.TXT", "P"}) {
    SCOPED_TRACE(name);
    SourceFile source(fs);
    EXPECT_FALSE(source.rewind()) << "nothing open";
    source.open(name);
    std::uint8_t buffer[8];
    EXPECT_EQ(source.readSome(buffer, sizeof buffer), 3u);
    const bool again = source.rewind();
    EXPECT_EQ(again, std::string(name) == "S.TXT");
    EXPECT_EQ(source.readSome(buffer, sizeof buffer), again ? 3u : 0u);
  }
}

// A descriptor opened elsewhere (standard input) is read, once, and never
// closed; a directory there is refused as at opening.
TEST(SourceFile, ReadsADescriptorOpenedElsewhere) {
  FakeFileApi fs;
  fs.files["IN"].bytes = "abc";
  fs.attach(0, "IN");
  SourceFile source(fs);
  source.readOpenDescriptor(0);
  EXPECT_TRUE(source.isOpen());
  EXPECT_EQ(source.descriptor(), 0);
  std::uint8_t buffer[8];
  EXPECT_EQ(source.readSome(buffer, sizeof buffer), 3u);
  EXPECT_FALSE(source.rewind());
  source.close();
  EXPECT_FALSE(source.isOpen());
  EXPECT_TRUE(fs.log.empty());
  fs.files["D"].directory = true;
  fs.attach(0, "D");
  SourceFile directory(fs);
  EXPECT_EQ(support::failureOf([&] { directory.readOpenDescriptor(0); }), FailureKind::AccessDenied);
  EXPECT_FALSE(directory.isOpen());
}

// Each failure says which call failed, with its errno; a directory is
// refused at opening as EISDIR and closed again.
TEST(SourceFile, FailuresCarryTheCallAndItsErrno) {
  struct Case {
    const char* what;
    std::function<void(FakeFileApi&)> arrange;
    std::function<void(SourceFile&)> act;
    FailureKind kind;
    int errorNumber;
    FileOperation operation;
  };
  std::uint8_t buffer[8];
  const Case cases[] = {
      {"missing", [](FakeFileApi& fs) { fs.files.erase("S.TXT"); }, [](SourceFile& s) { s.open("S.TXT"); },
       FailureKind::FileNotFound, ENOENT, FileOperation::Open},
      {"a directory", [](FakeFileApi& fs) { fs.files["S.TXT"].directory = true; },
       [](SourceFile& s) { s.open("S.TXT"); }, FailureKind::AccessDenied, EISDIR, FileOperation::Open},
      {"read", [](FakeFileApi& fs) { fs.readErrno = EIO; },
       [&](SourceFile& s) {
         s.open("S.TXT");
         s.readSome(buffer, sizeof buffer);
       },
       FailureKind::DeviceIoError, EIO, FileOperation::Read},
      {"close", [](FakeFileApi& fs) { fs.closeErrno = EIO; },
       [](SourceFile& s) {
         s.open("S.TXT");
         s.close();
       },
       FailureKind::DeviceIoError, EIO, FileOperation::Close},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileApi fs;
    fs.files["S.TXT"].bytes = "abc";
    c.arrange(fs);
    std::optional<Failure> raised;
    {
      SourceFile source(fs);
      raised = support::raisedBy([&] { c.act(source); });
    }
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->kind, c.kind);
    EXPECT_EQ(raised->errorNumber, c.errorNumber);
    EXPECT_EQ(raised->operation, c.operation);
    EXPECT_EQ(fs.openCount(), 0u);
  }
}

}  // namespace
}  // namespace orbitrax
