// WindowsFileApi on the real file system, in a temporary directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "common/windows/windows_errors.hpp"
#include "common/windows/windows_file_api.hpp"
#include "support/files.hpp"

namespace orbitrax {
namespace {

using support::TempDir;

constexpr int kCreate = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY;

struct Opened {
  int fd;
  int error;
};

Opened openIn(WindowsFileApi& files, const std::string& path, int flags) {
  errno = 0;
  const int fd = files.open(path.c_str(), flags, 0666);
  return {fd, fd < 0 ? errno : 0};
}

// A file's length, -1 when it cannot be asked.
long long lengthOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(WindowsFileApi, WritesAtOffsetsCutsAndReadsBack) {
  TempDir dir;
  WindowsFileApi files;
  const Opened opened = openIn(files, dir.file("SKY.ATR"), kCreate);
  ASSERT_GE(opened.fd, WindowsFileApi::kFirstOpened) << opened.error;
  const std::string record(101, 'r');
  EXPECT_EQ(files.pwrite(opened.fd, record.data(), record.size(), 202), 101);
  EXPECT_EQ(lengthOf(dir.file("SKY.ATR")), 303);
  EXPECT_EQ(files.ftruncate(opened.fd, 101), 0);
  EXPECT_EQ(lengthOf(dir.file("SKY.ATR")), 101);
  EXPECT_EQ(files.pwrite(opened.fd, "ab", 2, 0), 2);
  EXPECT_EQ(files.seek(opened.fd, 0), 0);
  char back[200];
  EXPECT_EQ(files.read(opened.fd, back, sizeof back), 101);
  EXPECT_EQ(std::string(back, 3), std::string("ab\0", 3));  // the bytes a longer file left, zeros
  EXPECT_EQ(files.read(opened.fd, back, sizeof back), 0);
  EXPECT_EQ(files.close(opened.fd), 0);
  EXPECT_EQ(files.close(opened.fd), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(WindowsFileApi, OpeningKeepsAnExistingFileAndCreatesAMissingOne) {
  TempDir dir;
  dir.write("OLD.ATR", "0123456789");
  WindowsFileApi files;
  const Opened old = openIn(files, dir.file("OLD.ATR"), kCreate);
  ASSERT_GE(old.fd, 0);
  EXPECT_EQ(lengthOf(dir.file("OLD.ATR")), 10);
  const Opened fresh = openIn(files, dir.file("NEW.ATR"), kCreate);
  ASSERT_GE(fresh.fd, 0);
  EXPECT_EQ(dir.read("NEW.ATR"), "");
  EXPECT_EQ(GetFileAttributesA(dir.file("NEW.ATR").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  files.close(old.fd);
  files.close(fresh.fd);
}

TEST(WindowsFileApi, RefusalsInTheErrnoTermsOfPosix) {
  TempDir dir;
  CreateDirectoryA(dir.file("FOLDER.ATR").c_str(), nullptr);
  WindowsFileApi files;
  struct Case {
    std::string path;
    int flags;
    int error;
  };
  const Case cases[] = {
      {dir.file("MISSING.TXT"), O_RDONLY, ENOENT},
      {dir.file("NO\\SKY.ATR"), kCreate, ENOENT},
      {dir.file("FOLDER.ATR"), kCreate, EISDIR},
      {dir.file("FOLDER.ATR"), O_RDONLY, EISDIR},
      {dir.file("A<B.ATR"), kCreate, EINVAL},
  };
  for (const auto& c : cases) {
    const Opened opened = openIn(files, c.path, c.flags);
    EXPECT_EQ(opened.fd, -1) << c.path;
    EXPECT_EQ(opened.error, c.error) << c.path;
  }
}

TEST(WindowsFileApi, AReadOnlyFileIsNotOpenedForWriting) {
  TempDir dir;
  dir.write("LOCKED.ATR", "x");
  SetFileAttributesA(dir.file("LOCKED.ATR").c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE probe =
      CreateFileA(dir.file("LOCKED.ATR").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    SetFileAttributesA(dir.file("LOCKED.ATR").c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system writes read-only files all the same (Wine run by root)";
  }
  WindowsFileApi files;
  for (const int flags : {kCreate, O_WRONLY}) {
    const Opened opened = openIn(files, dir.file("LOCKED.ATR"), flags);
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.error, EACCES);
  }
  SetFileAttributesA(dir.file("LOCKED.ATR").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// No device is opened for writing, in any folder; for reading one is.
TEST(WindowsFileApi, ReservedDeviceNamesAreNotOpenedForWriting) {
  TempDir dir;
  WindowsFileApi files;
  for (const std::string name : {"CON.ATR", "nul.atr", "lists\\aux.atr", "COM1.ATR", "LPT1"}) {
    for (const int flags : {kCreate, O_WRONLY}) {
      const Opened opened = openIn(files, dir.file(name), flags);
      EXPECT_EQ(opened.fd, -1) << name;
      EXPECT_EQ(opened.error, kReservedDeviceNameError) << name;
    }
  }
  EXPECT_TRUE(support::contentsOf(dir.path()).empty());
  const Opened nul = openIn(files, "NUL", O_RDONLY);
  ASSERT_GE(nul.fd, 0) << nul.error;
  char byte;
  EXPECT_EQ(files.read(nul.fd, &byte, 1), 0);
  files.close(nul.fd);
}

TEST(WindowsFileApi, DescriptorsRunOutAsEmfile) {
  TempDir dir;
  dir.write("S.TXT", "x");
  WindowsFileApi files;
  for (std::size_t i = 0; i < WindowsFileApi::kMaxOpen; ++i)
    ASSERT_EQ(openIn(files, dir.file("S.TXT"), O_RDONLY).fd, WindowsFileApi::kFirstOpened + static_cast<int>(i));
  const Opened one = openIn(files, dir.file("S.TXT"), O_RDONLY);
  EXPECT_EQ(one.fd, -1);
  EXPECT_EQ(one.error, EMFILE);
  files.close(WindowsFileApi::kFirstOpened + 5);
  EXPECT_EQ(openIn(files, dir.file("S.TXT"), O_RDONLY).fd, WindowsFileApi::kFirstOpened + 5);
}

// The lock is the open file's: a second opening of the same file cannot
// have it until the first is closed.
TEST(WindowsFileApi, TheLockIsHeldUntilTheFileIsClosed) {
  TempDir dir;
  WindowsFileApi files;
  const int first = openIn(files, dir.file("D.ATR"), kCreate).fd;
  const int second = openIn(files, dir.file("D.ATR"), kCreate).fd;
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(files.lockExclusive(first), 0);
  EXPECT_EQ(files.lockExclusive(second), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(files.ftruncate(first, 0), 0);  // the holder cuts and writes
  EXPECT_EQ(files.pwrite(first, "rec", 3, 0), 3);
  files.close(first);
  EXPECT_EQ(files.lockExclusive(second), 0);
  files.close(second);
}

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("abcdefghij.atr", "the list");
    fd_ = openIn(files_, dir_.file("abcdefghij.atr"), O_RDONLY).fd;
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { files_.close(fd_); }
  bool same(const std::string& path) {
    bool answer = true;
    EXPECT_EQ(files_.isSameFile(fd_, path.c_str(), &answer), 0) << path << ": errno " << errno;
    return answer;
  }
  TempDir dir_;
  WindowsFileApi files_;
  int fd_ = -1;
};

TEST_F(SameFile, ByNameInAnyLetterCase) {
  EXPECT_TRUE(same(dir_.file("abcdefghij.atr")));
  EXPECT_TRUE(same(dir_.file("ABCDEFGHIJ.ATR")));
  EXPECT_TRUE(same(dir_.path() + "\\.\\AbCdEfGhIj.AtR"));
}

TEST_F(SameFile, ByItsShortName) {
  char shortName[MAX_PATH];
  const DWORD n = GetShortPathNameA(dir_.file("abcdefghij.atr").c_str(), shortName, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string name(shortName, n);
  const std::string last = name.substr(name.find_last_of("\\/") + 1);
  if (last.size() > 12 || last == "abcdefghij.atr") GTEST_SKIP() << "this volume gives no short names";
  EXPECT_TRUE(same(name)) << name;
  EXPECT_TRUE(same(dir_.file(last))) << last;
}

TEST_F(SameFile, ByASecondHardLink) {
  ASSERT_TRUE(CreateHardLinkA(dir_.file("LINK.ATR").c_str(), dir_.file("abcdefghij.atr").c_str(), nullptr));
  EXPECT_TRUE(same(dir_.file("LINK.ATR")));
}

// Two openings of the file, by whatever name, are one file; another file,
// or a pipe, is not.
TEST_F(SameFile, TwoOpeningsByTheirIdentity) {
  ASSERT_TRUE(CreateHardLinkA(dir_.file("LINK.ATR").c_str(), dir_.file("abcdefghij.atr").c_str(), nullptr));
  dir_.write("OTHER.ATR", "the list");
  const auto opened = [&](const std::string& name) {
    const int fd = openIn(files_, dir_.file(name), O_RDONLY).fd;
    EXPECT_GE(fd, 0) << name;
    return fd;
  };
  const auto sameAs = [&](int fd) {
    bool answer = false;
    EXPECT_EQ(files_.sameFile(fd_, fd, &answer), 0);
    return answer;
  };
  const int upper = opened("ABCDEFGHIJ.ATR");
  const int link = opened("LINK.ATR");
  const int other = opened("OTHER.ATR");
  EXPECT_TRUE(sameAs(fd_));
  EXPECT_TRUE(sameAs(upper));
  EXPECT_TRUE(sameAs(link));
  EXPECT_FALSE(sameAs(other));
  const int nul = openIn(files_, "NUL", O_RDONLY).fd;
  EXPECT_FALSE(sameAs(nul));
  bool answer = false;
  EXPECT_EQ(files_.sameFile(nul, nul, &answer), 0);
  EXPECT_TRUE(answer);
  EXPECT_EQ(files_.sameFile(fd_, 60, &answer), -1);
  EXPECT_EQ(errno, EBADF);
  for (const int fd : {upper, link, other, nul}) files_.close(fd);
}

TEST_F(SameFile, NotAnotherFileNorANameOfNoFile) {
  dir_.write("OTHER.ATR", "the list");  // the same bytes, another file
  EXPECT_FALSE(same(dir_.file("OTHER.ATR")));
  EXPECT_FALSE(same(dir_.file("MISSING.ATR")));
  EXPECT_FALSE(same(dir_.file("NO\\MISSING.ATR")));
  EXPECT_FALSE(same(dir_.file("A<B.ATR")));
  EXPECT_FALSE(same(dir_.path()));
  EXPECT_FALSE(same("CON.ATR"));
}

// A named pipe: read until its writer is gone, no seeking, never a file at a
// path.
TEST(WindowsFileApi, APipeReadsToItsEndAndIsNoFile) {
  const std::string name = "\\\\.\\pipe\\orbitrax-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  WindowsFileApi files;
  const Opened client = openIn(files, name, O_RDONLY);
  ASSERT_GE(client.fd, 0) << client.error;
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(server, "line\r\n", 6, &put, nullptr));
  char buffer[16];
  EXPECT_EQ(files.read(client.fd, buffer, sizeof buffer), 6);
  CloseHandle(server);
  EXPECT_EQ(files.read(client.fd, buffer, sizeof buffer), 0);
  EXPECT_EQ(files.seek(client.fd, 0), -1);
  EXPECT_EQ(errno, ESPIPE);
  bool directory = true;
  EXPECT_EQ(files.isDirectory(client.fd, &directory), 0);
  EXPECT_FALSE(directory);
  bool same = true;
  EXPECT_EQ(files.isSameFile(client.fd, name.c_str(), &same), 0);
  EXPECT_FALSE(same);
  files.close(client.fd);
}

// Standard output and error are descriptors 1 and 2: redirected into a
// file, they are that file.
TEST(WindowsFileApi, TheStandardHandlesAreDescriptorsOneAndTwo) {
  TempDir dir;
  const HANDLE file = CreateFileA(dir.file("OUT.ATR").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, file);
  WindowsFileApi files;
  bool same = false;
  const int asked = files.isSameFile(2, dir.file("out.atr").c_str(), &same);
  const int opened = files.open(dir.file("OUT.ATR").c_str(), O_RDONLY, 0);
  bool sameOpened = false;
  const int askedOpened = files.sameFile(2, opened, &sameOpened);
  files.close(opened);
  const int written = writeWhole(GetStdHandle(STD_ERROR_HANDLE), "line\n");
  SetStdHandle(STD_ERROR_HANDLE, saved);
  CloseHandle(file);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(same);
  EXPECT_EQ(askedOpened, 0);
  EXPECT_TRUE(sameOpened);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(dir.read("OUT.ATR"), "line\n");
  EXPECT_EQ(files.close(1), -1);  // not this object's to close
}

}  // namespace
}  // namespace orbitrax
