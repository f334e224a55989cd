// End to end: the built atrtool in a temporary directory, exact bytes of
// standard output and standard error, and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atrtool/atrtool.hpp"
#include "atrtool_runner.hpp"
#include "dump_records.hpp"
#include "support/asteroid_lines.hpp"
#include "support/files.hpp"

namespace orbitrax::atrtool {
namespace {

using support::ProgramRun;
using tests::expectRun;
using tests::runAtrtool;

// Both paths are built before the tests run. This one keeps its trailing slash because golden()
// appends the bare file name to it.
const std::string kGolden = support::repositoryPath("tests/atrtool/golden/");
const std::string kShippedList = support::fixturePath("asteroids.atr");
constexpr const char* kHint = "Try 'atrtool --help' for more information.\n";

std::string golden(const std::string& name) { return support::readFileBytes(kGolden + name); }

// three.atr: records 1 and 2 of the shipped list (1 Ceres, 2 Pallas) and a
// foreign record holding what the converter never writes.
std::string threeRecords() {
  // A record takes 101 bytes, so the foreign record starts at offset 202. The truncation and diff
  // tests count on that position.
  return support::readFileBytes(kShippedList).substr(0, 2 * kOrbitRecordSize) +
         tests::encodedRecord(tests::foreignRecord());
}

TEST(AtrtoolEndToEnd, HelpAndVersion) {
  support::TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"dump", "--help"}, {"diff", "x", "--he"}, {"info", "-h"}}) {
    const ProgramRun run = runAtrtool(args, dir.path());
    expectRun(run, 0, std::string(helpText()), "");
  }
  EXPECT_EQ(helpText().substr(0, 44), "Usage: atrtool COMMAND [OPTION]... FILE...\nL");
  for (const char* command : {"\n  dump FILE.ATR ", "\n  diff A.ATR B.ATR ", "\n  check SOURCE.TXT... ", "\n  info FILE.ATR "})
    EXPECT_NE(helpText().find(command), std::string_view::npos) << command;
  // Lines that fit a terminal of 80 columns.
  for (std::size_t start = 0, end; (end = helpText().find('\n', start)) != std::string_view::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << helpText().substr(start, end - start);
  const std::string version = std::string("atrtool (ORBITRAX) ") + ORBITRAX_VERSION + "\n";
  expectRun(runAtrtool({"--version"}, dir.path()), 0, version, "");
  expectRun(runAtrtool({"-V"}, dir.path()), 0, version, "");
  expectRun(runAtrtool({"dump", "--version", "NO.ATR"}, dir.path()), 0, version, "");
  expectRun(runAtrtool({"diff", "-qV", "NO.ATR"}, dir.path()), 0, version, "");
  for (const char* option : {"--help", "--version", "-h", "-V"})
    expectRun(runAtrtool({option}, dir.path(), "/dev/full"), 1, "", "atrtool: write error: No space left on device\n");
}

// The wiring of a usage error: its message with the program's name, the
// hint, status 2 and nothing on standard output. Which arguments give which
// message is CommandLine.UsageErrors's table (tests/atrtool/test_command_line.cpp).
TEST(AtrtoolEndToEnd, UsageErrors) {
  support::TempDir dir;
  dir.write("A.ATR", "");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "missing command"},
      {{"dump", "--format=xml", "A.ATR"}, "invalid argument 'xml' for '--format' (valid: table, csv, tsv, json, jsonl)"},
      {{"diff", "A.ATR"}, "missing operand after 'A.ATR'"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runAtrtool(c.args, dir.path());
    expectRun(run, 2, "", "atrtool: " + c.message + "\n" + kHint);
  }
  EXPECT_EQ(dir.read("A.ATR"), "");
}

// The foreign record fails the test of an .atr file: one warning on
// standard error, the dump as always (its name, not UTF-8, as Latin-1).
constexpr const char* kThreeWarning =
    "atrtool: three.atr: warning: record 3 has kindCode \"\\x0A\", not \"T\": probably not an .atr file\n";

TEST(AtrtoolEndToEnd, DumpGoldenOutput) {
  support::TempDir dir;
  dir.write("three.atr", threeRecords());
  expectRun(runAtrtool({"dump", "three.atr"}, dir.path()), 0, golden("three.table"), kThreeWarning);
  expectRun(runAtrtool({"dump", "--format=table", "three.atr"}, dir.path()), 0, golden("three.table"), kThreeWarning);
  expectRun(runAtrtool({"dump", "--format", "csv", "three.atr"}, dir.path()), 0, golden("three.csv"), kThreeWarning);
  expectRun(runAtrtool({"dump", "--format=tsv", "three.atr"}, dir.path()), 0, golden("three.tsv"), kThreeWarning);
  expectRun(runAtrtool({"dump", "three.atr", "--format=jsonl"}, dir.path()), 0, golden("three.jsonl"), kThreeWarning);
  expectRun(runAtrtool({"dump", "three.atr", "--format=json"}, dir.path()), 0, golden("three.json"), kThreeWarning);
  EXPECT_EQ(dir.read("three.atr"), threeRecords());  // read only
}

// Every whole record, then the trailing bytes on standard error, status 1.
TEST(AtrtoolEndToEnd, DumpOfATruncatedFile) {
  support::TempDir dir;
  // The cut leaves 2 * 101 + 50 = 252 bytes: two whole records, then the 50 bytes at offset 202
  // that the message must name.
  dir.write("cut.atr", threeRecords().substr(0, 2 * kOrbitRecordSize + 50));
  const std::string twoRows = [] {
    const std::string all = golden("three.csv");
    std::size_t end = 0;
    // Three line ends are passed: the header, record 1 and record 2. Adding 2 steps over the CR
    // LF, so `end` finishes as the length of the expected output.
    for (int line = 0; line < 3; ++line) end = all.find("\r\n", end) + 2;
    return all.substr(0, end);
  }();
  expectRun(runAtrtool({"dump", "--format=csv", "cut.atr"}, dir.path()), 1, twoRows,
            "atrtool: cut.atr: 50 trailing bytes at offset 202 (not a whole record)\n");
  // One byte short of a record. JSON Lines has no header line, so standard output stays empty.
  dir.write("short.atr", std::string(100, '\0'));
  expectRun(runAtrtool({"dump", "--format=jsonl", "short.atr"}, dir.path()), 1, "",
            "atrtool: short.atr: 100 trailing bytes at offset 0 (not a whole record)\n");
  // Zero bytes are zero whole records with nothing left over, hence no message and status 0.
  dir.write("empty.atr", "");
  expectRun(runAtrtool({"dump", "--format=jsonl", "empty.atr"}, dir.path()), 0, "", "");
}

// A name that a spreadsheet would run as a formula, as a list line may hold
// it: its CSV cell starts with a ' inside the quotes, and so does a
// kindCode of "-"; every numeric cell is as always, a minus sign included.
TEST(AtrtoolEndToEnd, DumpCsvTextCellsNeverRunAsFormulas) {
  OrbitRecord formula = tests::ceresRecord();
  assignFixedText(formula.name, "=1+2 HYPERLINK(\"x\")");
  assignFixedText(formula.kindCode, "-");
  OrbitRecord negative = tests::ceresRecord();
  assignFixedText(negative.name, "@A1");
  negative.perihelionDay = -3.25;
  negative.perihelionYear = -1;
  support::TempDir dir;
  dir.write("F.ATR", tests::encodedRecord(formula) + tests::encodedRecord(negative));
  const std::string header = golden("three.csv").substr(0, golden("three.csv").find("\r\n") + 2);
  expectRun(runAtrtool({"dump", "--format=csv", "F.ATR"}, dir.path()), 0,
            header +
                "1,1,\"'=1+2 HYPERLINK(\"\"x\"\")\",6.86522110303243,12,2022,\"'-\",73.53163,80.26644,10.5868,"
                "2.549063148316,0.078636,4.601760720593711,2000,3.33,0.12\r\n"
                "2,1,\"'@A1\",-3.25,12,-1,T,73.53163,80.26644,10.5868,2.549063148316,0.078636,4.601760720593711,2000,"
                "3.33,0.12\r\n",
            "atrtool: F.ATR: warning: record 1 has kindCode \"-\", not \"T\": probably not an .atr file\n");
}

TEST(AtrtoolEndToEnd, DumpOfFilesThatCannotBeOpened) {
  support::TempDir dir;
  ::mkdir(dir.file("sub").c_str(), 0755);
  expectRun(runAtrtool({"dump", "NO.ATR"}, dir.path()), 1, "",
            "atrtool: NO.ATR: cannot open: No such file or directory\n");
  // On Linux a directory can be opened for reading without an error, so this message needs more
  // than a failed open.
  expectRun(runAtrtool({"dump", "sub"}, dir.path()), 1, "", "atrtool: sub: cannot open: Is a directory\n");
  expectRun(runAtrtool({"dump", "sub/x/y.atr"}, dir.path()), 1, "",
            "atrtool: sub/x/y.atr: cannot open: No such file or directory\n");
}

TEST(AtrtoolEndToEnd, DumpToAFullMedium) {
  support::TempDir dir;
  dir.write("three.atr", threeRecords());
  expectRun(runAtrtool({"dump", "three.atr"}, dir.path(), "/dev/full"), 1, "",
            "atrtool: write error: No space left on device\n");
}

TEST(AtrtoolEndToEnd, DiffGoldenOutput) {
  support::TempDir dir;
  const std::string three = threeRecords();
  dir.write("three.atr", three);
  // other.atr: record 1 with perihelionDay one ulp up and copiedSingle1 one
  // ulp down, record 3 with +0 for -0, record 3 of the shipped list as a
  // fourth, and 5 bytes more.
  std::string other = three;
  auto bump = [&](std::size_t offset, std::size_t size, int by) {
    std::uint64_t v = 0;
    std::memcpy(&v, other.data() + offset, size);
    v = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + by);
    std::memcpy(other.data() + offset, &v, size);
  };
  bump(30, 8, 1);
  bump(93, 4, -1);
  std::memset(other.data() + 2 * kOrbitRecordSize + 43, 0, 8);
  other += support::readFileBytes(kShippedList).substr(2 * kOrbitRecordSize, kOrbitRecordSize);
  other += std::string("\x01\x02\x03\x04\x05");
  dir.write("other.atr", other);
  const std::string warnings =
      kThreeWarning + std::string(kThreeWarning).replace(std::string("atrtool: ").size(), 5, "other");
  expectRun(runAtrtool({"diff", "three.atr", "other.atr"}, dir.path()), 1, golden("diff.txt"), warnings);
  expectRun(runAtrtool({"diff", "three.atr", "three.atr"}, dir.path()), 0, "summary: identical, 3 records\n",
            kThreeWarning + std::string(kThreeWarning));
  expectRun(runAtrtool({"diff", "--", "three.atr", "other.atr"}, dir.path()), 1, golden("diff.txt"), warnings);
  expectRun(runAtrtool({"diff", "-q", "three.atr", "other.atr"}, dir.path()), 1,
            "Files three.atr and other.atr differ\n", "");
  // Within 1 ulp only record 4, the trailing bytes and -0 and +0 (1 ulp)
  // are left; with --max-count=1 the first record only.
  expectRun(runAtrtool({"diff", "--max-ulps=1", "three.atr", "other.atr"}, dir.path()), 1,
            "record 4: only in other.atr\n"
            "trailing bytes: three.atr: none; other.atr: 5 at offset 404\n"
            "summary: 0 of 3 records differ; 1 record only in other.atr; trailing bytes differ; 3 fields within 1 "
            "ulp\n",
            warnings);
  expectRun(runAtrtool({"diff", "--max-count=1", "three.atr", "other.atr"}, dir.path()), 1,
            golden("diff.txt").substr(0, golden("diff.txt").find("record 3")) +
                "summary: 1 of the first 1 records differs in 2 fields; the rest is not compared (--max-count 1)\n",
            "");
}

// Trouble is status 2, apart from "different" (1).
TEST(AtrtoolEndToEnd, DiffOfFilesThatCannotBeRead) {
  support::TempDir dir;
  // Empty but readable, so the other operand is the only cause of trouble. The missing file is
  // tried in both positions.
  dir.write("A.ATR", "");
  ::mkdir(dir.file("sub").c_str(), 0755);
  expectRun(runAtrtool({"diff", "A.ATR", "NO.ATR"}, dir.path()), 2, "",
            "atrtool: NO.ATR: cannot open: No such file or directory\n");
  expectRun(runAtrtool({"diff", "NO.ATR", "A.ATR"}, dir.path()), 2, "",
            "atrtool: NO.ATR: cannot open: No such file or directory\n");
  expectRun(runAtrtool({"diff", "sub", "A.ATR"}, dir.path()), 2, "", "atrtool: sub: cannot open: Is a directory\n");
  // Comparing a file with itself would give status 0; the failed write must override that result.
  expectRun(runAtrtool({"diff", "A.ATR", "A.ATR"}, dir.path(), "/dev/full"), 2, "",
            "atrtool: write error: No space left on device\n");
}

// A file name that holds terminal escapes (ESC [ 3 1 m, which would turn
// the terminal red) is shown with its control bytes as \xHH in every
// message that names it, as orbitrax and check's findings show names.
TEST(AtrtoolEndToEnd, EveryNameShownWithItsControlBytesEscaped) {
  if (support::testsWindowsPrograms()) GTEST_SKIP() << "a file name with a control byte: Windows takes none";
  const std::string red = "R\x1B[31m";
  const std::string shown = "R\\x1B[31m";
  support::TempDir dir;
  const std::string three = threeRecords();
  dir.write(red + ".atr", three);
  dir.write(red + "4.atr", three + three.substr(0, kOrbitRecordSize) + "xyz");
  dir.write(red + ".txt", support::joinedLines(support::fixtureLines(1)) + "\x1A" "JUNK");
  const std::string jsonl = golden("three.jsonl");
  const std::string fourJsonLines = jsonl + "{\"record\":4," + jsonl.substr(12, jsonl.find('\n') + 1 - 12);
  const std::string notAtr = "record 3 has kindCode \"\\x0A\", not \"T\": probably not an .atr file\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"dump", red + "NO.atr"}, 1, "", "atrtool: " + shown + "NO.atr: cannot open: No such file or directory\n"},
      {{"dump", "--format=jsonl", red + "4.atr"}, 1, fourJsonLines,
       "atrtool: " + shown + "4.atr: warning: " + notAtr +
           "atrtool: " + shown + "4.atr: 3 trailing bytes at offset 404 (not a whole record)\n"},
      {{"diff", red + ".atr", red + "NO.atr"}, 2, "",
       "atrtool: " + shown + "NO.atr: cannot open: No such file or directory\n"},
      {{"diff", red + ".atr", red + "4.atr"}, 1,
       "record 4: only in " + shown + "4.atr\n"
       "trailing bytes: " + shown + ".atr: none; " + shown + "4.atr: 3 at offset 404\n"
       "summary: 0 of 3 records differ; 1 record only in " + shown + "4.atr; trailing bytes differ\n",
       "atrtool: " + shown + ".atr: warning: " + notAtr + "atrtool: " + shown + "4.atr: warning: " + notAtr},
      {{"check", red + "NO.txt"}, 1, "", "atrtool: " + shown + "NO.txt: cannot open: No such file or directory\n"},
      {{"check", red + ".txt"}, 0,
       shown + ".txt:2:1: warning: a Ctrl-Z (0x1A) ends the list here; the 4 bytes after it are not read\n"
       "summary: 1 line; orbitrax would write 1 record; 0 errors, 1 warning\n",
       ""},
      {{"dump", red + ".atr", red + "4.atr"}, 2, "", "atrtool: extra operand '" + shown + "4.atr'\n" + kHint},
      {{"diff", red + ".atr"}, 2, "", "atrtool: missing operand after '" + shown + ".atr'\n" + kHint},
      {{red}, 2, "", "atrtool: unknown command '" + shown + "'\n" + kHint},
      {{"dump", "--" + red}, 2, "", "atrtool: unrecognized option '--" + shown + "'\n" + kHint},
      {{"dump", "--format=" + red, "A.ATR"}, 2, "",
       "atrtool: invalid argument '" + shown + "' for '--format' (valid: table, csv, tsv, json, jsonl)\n" + kHint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err + c.out);
    expectRun(runAtrtool(c.args, dir.path()), c.status, c.out, c.err);
  }
}

// ---- The whole shipped list, dumped and read back to the same bits.

// The Latin-1 bytes of UTF-8 text that holds U+0000-U+00FF only.
std::string latin1FromUtf8(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += text[i];
      continue;
    }
    EXPECT_TRUE((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) << text;
    bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
  }
  return bytes;
}

// The bytes of a text field from its CSV cell (after the CSV quoting is
// undone), for a file whose names are read as Latin-1 (or are ASCII): one
// leading ' dropped, the guard against spreadsheets, then the UTF-8 read
// back.
std::string textFromCsvCell(const std::string& cell) {
  return latin1FromUtf8(cell.starts_with('\'') ? cell.substr(1) : cell);
}

// The end pointer must reach the terminator, so text left after the number fails the test. strtod
// also returns subnormals such as 5e-324, where std::stod may throw out_of_range.
double parseDouble(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << text;
  return v;
}
// Reads straight to single precision. Going through double would round twice and could end one bit
// off.
float parseSingle(const std::string& text) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << text;
  return v;
}
std::int16_t parseInt16(const std::string& text) { return static_cast<std::int16_t>(std::stoi(text)); }

// A record from the texts of its fifteen fields, in record order.
std::string recordFromTexts(const std::vector<std::string>& f) {
  // The caller must have removed the record number, so that f[0] is isElliptic and f[14] is
  // copiedSingle2; the indices are not checked. The result is the encoded bytes, so comparing it
  // with a slice of the file also tells -0 from +0.
  OrbitRecord r;
  r.isElliptic = parseInt16(f[0]);
  assignFixedText(r.name, f[1]);
  r.perihelionDay = parseDouble(f[2]);
  r.perihelionMonth = parseInt16(f[3]);
  r.perihelionYear = parseInt16(f[4]);
  assignFixedText(r.kindCode, f[5]);
  r.copiedDouble1 = parseDouble(f[6]);
  r.copiedDouble2 = parseDouble(f[7]);
  r.copiedDouble3 = parseDouble(f[8]);
  r.perihelionDistance = parseDouble(f[9]);
  r.eccentricity = parseDouble(f[10]);
  r.periodYears = parseDouble(f[11]);
  r.referenceYear = parseInt16(f[12]);
  r.copiedSingle1 = parseSingle(f[13]);
  r.copiedSingle2 = parseSingle(f[14]);
  return tests::encodedRecord(r);
}

// One CSV line (RFC 4180, without its CR LF) into fields.
std::vector<std::string> csvFields(const std::string& line) {
  // Starts with one empty field and adds another at each comma outside quotes, so empty fields
  // count, even the last. For example, `1,"a ""b"", c"` gives `1` and `a "b", c`.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote has to be tested before a single one, which would otherwise close the
      // field in the middle of its text.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// One JSON Lines object of flat values into (key, value text) pairs; a
// string's escapes are undone and its UTF-8 read back to Latin-1 bytes.
std::vector<std::pair<std::string, std::string>> jsonFields(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> fields;
  // Skips the opening brace. `i` is shared with readString, which expects it on an opening quote
  // and leaves it just past the closing one.
  std::size_t i = 1;
  auto readString = [&]() {
    std::string s;
    EXPECT_EQ(line[i], '"');
    for (++i; line[i] != '"'; ++i) {
      auto c = static_cast<unsigned char>(line[i]);
      if (c == '\\') {
        const char e = line[++i];
        switch (e) {
          case 'u': s += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16)); i += 4; break;
          case 'n': s += '\n'; break;
          case 't': s += '\t'; break;
          case 'r': s += '\r'; break;
          case 'b': s += '\b'; break;
          case 'f': s += '\f'; break;
          default: s += e; break;
        }
      } else if (c >= 0xC0) {
        // Joins a two-byte UTF-8 sequence: C3 A9 gives 0xC0 | 0x29 = 0xE9. Two bits of the lead
        // byte are enough because Latin-1 ends at 0xFF.
        s += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(line[++i]) & 0x3F));
      } else {
        s += static_cast<char>(c);
      }
    }
    ++i;
    return s;
  };
  while (i < line.size() && line[i] != '}') {
    std::string key = readString();
    EXPECT_EQ(line[i], ':');
    ++i;
    // Numbers are kept as their text, so they go through the same parsers as the CSV fields.
    std::string value;
    if (line[i] == '"') {
      value = readString();
    } else {
      while (line[i] != ',' && line[i] != '}') value += line[i++];
    }
    fields.emplace_back(std::move(key), std::move(value));
    if (line[i] == ',') ++i;
  }
  return fields;
}

std::vector<std::string> linesOf(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find(end, at);
    EXPECT_NE(next, std::string::npos);
    // The expectation above does not end the function. Without this break, `at` would be computed
    // from npos, wrap round and start over near the beginning of the text.
    if (next == std::string::npos) break;
    lines.push_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

// The shipped list dumped in a form (a clean run), cut into its lines.
std::vector<std::string> shippedListDumped(const std::string& format, const std::string& lineEnd) {
  support::TempDir dir;
  const ProgramRun run = runAtrtool({"dump", "--format=" + format, kShippedList}, dir.path());
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.stderrBytes, "");
  return linesOf(run.stdoutBytes, lineEnd);
}

TEST(AtrtoolEndToEnd, ShippedListThroughCsvBackToTheSameBits) {
  const std::string file = support::readFileBytes(kShippedList);
  ASSERT_EQ(file.size(), 7098 * kOrbitRecordSize);
  const std::vector<std::string> lines = shippedListDumped("csv", "\r\n");
  ASSERT_EQ(lines.size(), 7099u);
  EXPECT_EQ(lines[0], golden("three.csv").substr(0, golden("three.csv").find("\r\n")));
  for (std::size_t n = 1; n < lines.size(); ++n) {
    std::vector<std::string> fields = csvFields(lines[n]);
    ASSERT_EQ(fields.size(), 16u) << lines[n];
    ASSERT_EQ(fields[0], std::to_string(n));
    fields.erase(fields.begin());
    fields[1] = textFromCsvCell(fields[1]);
    fields[5] = textFromCsvCell(fields[5]);
    ASSERT_EQ(recordFromTexts(fields), file.substr((n - 1) * kOrbitRecordSize, kOrbitRecordSize)) << lines[n];
  }
}

TEST(AtrtoolEndToEnd, ShippedListThroughJsonLinesBackToTheSameBits) {
  const std::string file = support::readFileBytes(kShippedList);
  const std::vector<std::string> lines = shippedListDumped("jsonl", "\n");
  ASSERT_EQ(lines.size(), 7098u);
  const char* keys[] = {"record", "isElliptic", "name", "name_hex", "perihelionDay", "perihelionMonth",
                        "perihelionYear", "kindCode", "copiedDouble1", "copiedDouble2", "copiedDouble3",
                        "perihelionDistance", "eccentricity", "periodYears", "referenceYear", "copiedSingle1",
                        "copiedSingle2"};
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const auto pairs = jsonFields(lines[n]);
    ASSERT_EQ(pairs.size(), 17u) << lines[n];
    std::vector<std::string> values;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      ASSERT_EQ(pairs[k].first, keys[k]);
      values.push_back(pairs[k].second);
    }
    const std::string record = file.substr(n * kOrbitRecordSize, kOrbitRecordSize);
    ASSERT_EQ(values[0], std::to_string(n + 1));
    ASSERT_EQ(values[3], tests::hexOf(std::string_view(record).substr(2, 28)));
    values.erase(values.begin() + 3);
    values.erase(values.begin());
    ASSERT_EQ(recordFromTexts(values), record) << lines[n];
  }
}

// The foreign record survives the same way (its NaNs excepted, which the
// forms write as their bits rather than as a number).
TEST(AtrtoolEndToEnd, ForeignNameAndZerosBackToTheSameBits) {
  support::TempDir dir;
  dir.write("three.atr", threeRecords());
  const ProgramRun csv = runAtrtool({"dump", "--format=csv", "three.atr"}, dir.path());
  const ProgramRun json = runAtrtool({"dump", "--format=jsonl", "three.atr"}, dir.path());
  std::vector<std::string> fromCsv = csvFields(linesOf(csv.stdoutBytes, "\r\n").at(3));
  const auto fromJson = jsonFields(linesOf(json.stdoutBytes, "\n").at(2));
  // Columns: record, isElliptic, name, ..., kindCode (6), copiedDouble1 (7),
  // copiedDouble2 (8), ..., copiedSingle1 (14); in JSON, name_hex (3) after
  // the name moves the rest one on.
  using namespace std::string_literals;
  const std::string name = "\0Smith, \"J\"\\\xE9\x7F"s;
  EXPECT_EQ(textFromCsvCell(fromCsv[2]), name);
  EXPECT_EQ(fromJson[2].second, name);
  EXPECT_EQ(fromJson[3].second, tests::hexOf(name + std::string(28 - name.size(), ' ')));
  EXPECT_EQ(textFromCsvCell(fromCsv[6]), "\n");
  EXPECT_EQ(fromJson[7].second, "\n");
  EXPECT_EQ(std::bit_cast<std::uint64_t>(parseDouble(fromCsv[7])), 0x8000000000000000u);  // -0
  EXPECT_EQ(std::bit_cast<std::uint64_t>(parseDouble(fromJson[8].second)), 0x8000000000000000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(parseDouble(fromCsv[8])), 1u);  // 5e-324
  EXPECT_EQ(std::bit_cast<std::uint64_t>(parseDouble(fromJson[9].second)), 1u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(parseSingle(fromCsv[14])), 0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(parseSingle(fromJson[15].second)), 0x80000000u);
}

// The guarded text cells give the exact texts back, ' and all, once their
// one leading ' is dropped.
TEST(AtrtoolEndToEnd, GuardedCsvTextCellsBackToTheSameBytes) {
  const std::string names[] = {"=1+2 HYPERLINK(\"x\")", "-1 Foo", "'quoted", "''", "+", "@\t", "=\r"};
  std::string file;
  for (const std::string& name : names) {
    OrbitRecord r = tests::ceresRecord();
    assignFixedText(r.name, name);
    file += tests::encodedRecord(r);
  }
  support::TempDir dir;
  dir.write("G.ATR", file);
  const ProgramRun csv = runAtrtool({"dump", "--format=csv", "G.ATR"}, dir.path());
  const std::vector<std::string> lines = linesOf(csv.stdoutBytes, "\r\n");
  ASSERT_EQ(lines.size(), std::size(names) + 1);
  for (std::size_t n = 0; n < std::size(names); ++n)
    EXPECT_EQ(textFromCsvCell(csvFields(lines[n + 1]).at(2)), names[n]) << lines[n + 1];
}

}  // namespace
}  // namespace orbitrax::atrtool
