// Checks of the benchmark's own tools: the floor must write exactly the
// records the converter writes (one per non-empty line, by the converter's
// line rules), and the generator must produce the inputs the runner counts
// on. A floor that miscounts lines would make every ratio meaningless.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orbitrax-bench-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs a command line built from quoted words, behind the launcher the
  // build names (ORBITRAX_TEST_LAUNCHER: an emulator in a cross build);
  // returns its exit status.
  static int run(const std::string& command) {
    const std::string launcher = ORBITRAX_TEST_LAUNCHER;
    const int status = std::system((launcher.empty() ? command : launcher + " " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on
  // "'" + string.
  static std::string quoted(const fs::path& p) {
    std::string out(1, '\'');
    out += p.string();
    out += '\'';
    return out;
  }

  // Records the floor writes for the given source bytes.
  std::uintmax_t floorRecords(const std::string& source) {
    write("IN.TXT", source);
    EXPECT_EQ(run(std::string(ORBITRAX_FLOOR_BINARY) + " " + quoted(path("IN.TXT")) + " " +
                  quoted(path("OUT.ATR"))),
              0);
    const std::uintmax_t size = fs::file_size(path("OUT.ATR"));
    EXPECT_EQ(size % 101, 0u);
    return size / 101;
  }

  int generate(const std::string& arguments, const std::string& out) {
    return run(std::string(ORBITRAX_GEN_BINARY) + " " + arguments + " " + quoted(list()) + " " +
               quoted(path(out)));
  }

  static fs::path list() { return fs::path(ORBITRAX_FIXTURES) / "asteroids.txt"; }

  fs::path dir_;
};

bool holdsLineOrDataEnd(const std::string& bytes) {
  return bytes.find_first_of(std::string("\r\n\x1a\0", 4)) != std::string::npos;
}

TEST_F(ToolTest, FloorWritesOneRecordPerNonEmptyLine) {
  using namespace std::string_literals;
  const struct {
    std::string source;
    std::uintmax_t records;
  } cases[] = {
      {"", 0},
      {"a", 1},                         // a last line without a line end counts
      {"a\r\nb\r\n", 2},
      {"a\nb\nc", 3},                   // LF alone ends a line
      {"a\rb", 2},                      // CR alone too; the next byte starts a line
      {"a\n\rb", 2},                    // LF CR: a line end, then an empty line
      {"a\r\rb", 2},                    // CR CR likewise
      {"\r\n\r\n\n\r", 0},              // empty lines take no record
      {" ", 1},                         // a blank is not an empty line
      {"a\x1a" "b\nc", 1},              // the first 0x1A ends the data
      {"\x1a" "a\r\n", 0},
      {"a\r\0\nb"s, 2},                 // NUL between CR and LF is dropped
      {"\0\0\r\n\0"s, 0},               // a line of NULs only is empty
      {"\0a"s, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(floorRecords(c.source), c.records) << testing::PrintToString(c.source);
  }
}

TEST_F(ToolTest, FloorKeepsCrLfTogetherAcrossItsReadChunks) {
  // The floor reads 64 KiB at a time: the CR ends one chunk and its LF
  // starts the next, or the pair sits just before or after the boundary.
  for (const std::size_t length : {65534u, 65535u, 65536u}) {
    EXPECT_EQ(floorRecords(std::string(length, 'x') + "\r\ny\r\n"), 2u) << length;
  }
}

TEST_F(ToolTest, FloorCutsALongerDestinationFirst) {
  write("OUT.ATR", std::string(1000, 'o'));
  EXPECT_EQ(floorRecords("a\r\nb\r\n"), 2u);
}

TEST_F(ToolTest, GeneratorRepeatsTheListInOrder) {
  ASSERT_EQ(generate("--lines 7100", "IN.TXT"), 0);
  const std::string out = read("IN.TXT");
  std::ifstream in(list(), std::ios::binary);
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The real list is 7,098 lines of 127 bytes and CR LF.
  ASSERT_EQ(source.size(), 7098u * 129);
  ASSERT_EQ(out.size(), 7100u * 129);
  EXPECT_EQ(out.substr(0, source.size()), source);
  EXPECT_EQ(out.substr(source.size()), source.substr(0, 2 * 129));
}

TEST_F(ToolTest, GeneratorPutsFillerAfterColumn127) {
  ASSERT_EQ(generate("--lines 3 --extra 10000", "IN.TXT"), 0);
  const std::string out = read("IN.TXT");
  ASSERT_EQ(out.size(), 3u * (127 + 10000 + 2));
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string line = out.substr(k * 10129, 10129);
    EXPECT_FALSE(holdsLineOrDataEnd(line.substr(0, 10127))) << k;
    EXPECT_EQ(line.substr(10127), "\r\n") << k;
  }
  EXPECT_EQ(floorRecords(out), 3u);
}

TEST_F(ToolTest, GeneratorSingleLineHasNoLineEnd) {
  ASSERT_EQ(generate("--single-line 3000000", "IN.TXT"), 0);
  const std::string out = read("IN.TXT");
  ASSERT_EQ(out.size(), 3000000u);
  std::ifstream in(list(), std::ios::binary);
  std::string first;
  std::getline(in, first);
  first.pop_back();  // its CR
  EXPECT_EQ(out.substr(0, first.size()), first);
  EXPECT_FALSE(holdsLineOrDataEnd(out));
}

TEST_F(ToolTest, GeneratorIfMissingKeepsOnlyAFileOfTheRightSize) {
  write("IN.TXT", std::string(2 * 129, '#'));
  ASSERT_EQ(generate("--if-missing --lines 2", "IN.TXT"), 0);
  EXPECT_EQ(read("IN.TXT"), std::string(2 * 129, '#'));
  write("IN.TXT", std::string(100, '#'));
  ASSERT_EQ(generate("--if-missing --lines 2", "IN.TXT"), 0);
  EXPECT_EQ(read("IN.TXT").substr(0, 6), "1 Cere");
}

}  // namespace
