#include "support/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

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
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string repositoryPath(std::string_view relative) {
  return std::string(ORBITRAX_SOURCE_DIR) + "/" + std::string(relative);
}

std::string fixturePath(std::string_view name) { return repositoryPath("tests/fixtures/" + std::string(name)); }

// As mkdtemp makes it (which not every system has): a new directory of a
// name no other has, for its owner alone.
TempDir::TempDir() {
  namespace fs = std::filesystem;
  const char* base = std::getenv("TMPDIR");
  const fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "orbitrax-test-" + std::to_string(random() % 1000000000000ULL);
    std::error_code ec;
    if (!fs::create_directory(parent / name, ec)) continue;
    fs::permissions(parent / name, fs::perms::owner_all, ec);
    path_ = (parent / name).string();
    return;
  }
  throw std::runtime_error("cannot make a temporary directory under " + parent.string());
}

TempDir::~TempDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Undo permission games (read-only files, closed directories) first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code ignored;
    fs::permissions(it->path(), fs::perms::all, ignored);
  }
  fs::remove_all(path_, ec);
}

void TempDir::makeWorldAccessible() const {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::all, ec);
}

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
