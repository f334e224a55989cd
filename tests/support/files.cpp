#include "support/files.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifndef ORBITRAX_SOURCE_DIR
#error "ORBITRAX_SOURCE_DIR must name the repository's top directory"
#endif

namespace orbitrax::support {

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string repositoryPath(std::string_view relative) {
  return std::string(ORBITRAX_SOURCE_DIR) + "/" + std::string(relative);
}

std::string fixturePath(std::string_view name) { return repositoryPath("tests/fixtures/" + std::string(name)); }

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbitrax-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Undo permission games (read-only files, closed directories) first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    ::chmod(it->path().c_str(), 0777);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::makeWorldAccessible() const { ::chmod(path_.c_str(), 0777); }

std::map<std::string, std::string> contentsOf(const std::string& directory) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> contents;
  for (auto it = fs::recursive_directory_iterator(directory); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(directory).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status)) contents[name] = "<link to " + fs::read_symlink(it->path()).string() + ">";
    else if (fs::is_regular_file(status)) contents[name] = readFileBytes(it->path().string());
    else if (fs::is_directory(status)) contents[name] = "<directory>";
    else if (fs::is_fifo(status)) contents[name] = "<fifo>";
    else contents[name] = "<other>";
  }
  return contents;
}

}  // namespace orbitrax::support
