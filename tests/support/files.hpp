// Files for the tests: whole-file reads and writes, the repository's fixtures,
// fresh temporary directories, and what a directory holds.
//
//   support::TempDir dir;                       // fresh directory, removed after
//   dir.write("sky.txt", "1 Ceres ...\r\n");    // write an input file
//   std::string atr = dir.read("sky.atr");      // read a file's bytes back
//
// Failures of the helpers themselves throw std::runtime_error.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace orbitrax::support {

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);
// Whether anything (a dangling link included) exists at path.
bool fileExists(const std::string& path);

// tests/fixtures/<name> of the repository.
std::string fixturePath(std::string_view name);
// <relative> under the repository's top directory.
std::string repositoryPath(std::string_view relative);

// A fresh directory under $TMPDIR (or the system's temporary directory:
// /tmp, %TEMP%), removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, std::string_view bytes) const { writeFileBytes(file(name), bytes); }
  std::string read(const std::string& name) const { return readFileBytes(file(name)); }
  bool exists(const std::string& name) const { return fileExists(file(name)); }
  // Lets any user (uid 65534 after dropping to it) enter and create files.
  void makeWorldAccessible() const;

 private:
  std::string path_;
};

// Everything under a directory, by path relative to it: a regular file's
// bytes, "<directory>", "<fifo>", "<link to TARGET>" or "<other>"; what a run
// must leave unchanged is compared before and after it.
std::map<std::string, std::string> contentsOf(const std::string& directory);

}  // namespace orbitrax::support
