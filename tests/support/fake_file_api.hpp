// FakeFileApi: the file system as byte strings in a map, every call logged,
// failures scripted per call.
//
// A path names a file or, with `directory`, a directory; a path with a '/'
// needs its directory to exist for a file to be created there. Descriptors
// count from 3. The log records open (with its access and O_CREAT/O_TRUNC),
// pwrite (count and offset), ftruncate, lock and close, in order.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/file_api.hpp"

namespace orbitrax::support {

class FakeFileApi : public FileApi {
 public:
  struct File {
    std::string bytes;
    bool directory = false;
    bool readable = true;
    bool writable = true;
    bool seekable = true;  // false: a pipe, a FIFO
  };
  std::map<std::string, File> files;
  std::vector<std::string> log;
  // Scripts: return an errno (non-zero) to make the call fail.
  std::function<int(const std::string& path, int flags)> openError = [](const std::string&, int) { return 0; };
  // pwrite: accept at most this many bytes (-1: all); or fail with errno.
  long pwriteAccept = -1;
  int pwriteErrno = 0;
  int ftruncateErrno = 0;
  int lockErrno = 0;
  int closeErrno = 0;
  int readErrno = 0;
  // false: pwrite stores nothing (for writes at offsets of gigabytes).
  bool storeWrites = true;

  int open(const char* p, int flags, mode_t) override {
    const std::string path(p);
    log.push_back("open " + path + flagText(flags));
    if (int e = openError(path, flags)) return fail(e);
    auto it = files.find(path);
    if (it == files.end()) {
      if (!(flags & O_CREAT)) return fail(ENOENT);
      if (path.find('/') != std::string::npos && !files.count(path.substr(0, path.rfind('/')))) return fail(ENOENT);
      it = files.emplace(path, File{}).first;
    }
    const int access = flags & O_ACCMODE;
    if (it->second.directory && access != O_RDONLY) return fail(EISDIR);
    if ((access != O_WRONLY && !it->second.readable) || (access != O_RDONLY && !it->second.writable))
      return fail(EACCES);
    const int fd = nextFd_++;
    open_[fd] = {path, 0};
    return fd;
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    if (readErrno) return fail(readErrno);
    auto& o = opened(fd);
    const std::string& b = files.at(o.path).bytes;
    const std::size_t n = std::min(count, b.size() - o.pos);
    std::memcpy(buffer, b.data() + o.pos, n);
    o.pos += n;
    return static_cast<ssize_t>(n);
  }
  off_t seek(int fd, off_t offset) override {
    auto& o = opened(fd);
    if (!files.at(o.path).seekable) return fail(ESPIPE);
    o.pos = static_cast<std::size_t>(offset);
    return offset;
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    log.push_back("pwrite " + std::to_string(count) + " @" + std::to_string(offset));
    if (pwriteErrno) return fail(pwriteErrno);
    std::size_t n = count;
    if (pwriteAccept >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(pwriteAccept));
    if (!storeWrites) return static_cast<ssize_t>(n);
    std::string& b = files.at(open_.at(fd).path).bytes;
    if (b.size() < static_cast<std::size_t>(offset) + n) b.resize(static_cast<std::size_t>(offset) + n, '\0');
    std::memcpy(b.data() + offset, buffer, n);
    return static_cast<ssize_t>(n);
  }
  int ftruncate(int fd, off_t length) override {
    log.push_back("ftruncate " + std::to_string(length));
    if (ftruncateErrno) return fail(ftruncateErrno);
    files.at(open_.at(fd).path).bytes.resize(static_cast<std::size_t>(length), '\0');
    return 0;
  }
  int lockExclusive(int fd) override {
    log.push_back("lock " + open_.at(fd).path);
    if (lockErrno) return fail(lockErrno);
    return 0;
  }
  int isDirectory(int fd, bool* isDirectory) override {
    *isDirectory = files.at(opened(fd).path).directory;
    return 0;
  }
  // A file is itself only: the same name (no links in the fake). A descriptor
  // attached with attach() is open on the file of that name.
  int isSameFile(int fd, const char* path, bool* same) override {
    const std::string* openPath = pathOpenAs(fd);
    if (openPath == nullptr) return fail(EBADF);
    *same = files.count(path) != 0 && *openPath == path;
    return 0;
  }
  int sameFile(int fdA, int fdB, bool* same) override {
    const std::string* a = pathOpenAs(fdA);
    const std::string* b = pathOpenAs(fdB);
    if (a == nullptr || b == nullptr) return fail(EBADF);
    *same = *a == *b;
    return 0;
  }
  // A descriptor opened outside the fake (standard input or output, for
  // example) on the file at path, read from its start; it is never counted
  // as open.
  void attach(int fd, const std::string& path) { attached_[fd] = {path, 0}; }
  int close(int fd) override {
    log.push_back("close " + open_.at(fd).path);
    open_.erase(fd);
    if (closeErrno) return fail(closeErrno);
    return 0;
  }
  std::size_t openCount() const { return open_.size(); }

 private:
  struct Open {
    std::string path;
    std::size_t pos;
  };
  // The name of the file open as fd (by the fake or attached), none for a
  // descriptor that is neither.
  const std::string* pathOpenAs(int fd) const {
    if (const auto o = open_.find(fd); o != open_.end()) return &o->second.path;
    if (const auto a = attached_.find(fd); a != attached_.end()) return &a->second.path;
    return nullptr;
  }
  Open& opened(int fd) {
    if (const auto a = attached_.find(fd); a != attached_.end()) return a->second;
    return open_.at(fd);
  }
  static int fail(int e) {
    errno = e;
    return -1;
  }
  static std::string flagText(int flags) {
    std::string t;
    switch (flags & O_ACCMODE) {
      case O_RDONLY: t = " RDONLY"; break;
      case O_WRONLY: t = " WRONLY"; break;
      default: t = " RDWR"; break;
    }
    if (flags & O_CREAT) t += "|CREAT";
    if (flags & O_TRUNC) t += "|TRUNC";
    return t;
  }
  std::map<int, Open> open_;
  std::map<int, Open> attached_;
  int nextFd_ = 3;
};

}  // namespace orbitrax::support
