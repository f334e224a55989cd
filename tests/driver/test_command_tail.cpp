#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_tail.hpp"

namespace orbitrax {
namespace {

TEST(JoinArguments, SingleBlanksBetweenArguments) {
  const char* argv[] = {"orbitrax", "a", "", "b c", "\t"};
  EXPECT_EQ(joinArguments(5, argv), "a  b c \t");
  EXPECT_EQ(joinArguments(1, argv), "");
}

TEST(PrepareCommandTail, Table) {
  struct Case {
    std::string tail, typed, capitalised;
  };
  const Case cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"  sky.txt sky.atr ", "sky.txt sky.atr ", "SKY.TXT SKY.ATR "},
      {"\t a", "\t a", "\t A"},                       // tabs are not skipped here
      {"az AZ `{ @[", "az AZ `{ @[", "AZ AZ `{ @["},  // only a-z change
      {"\xE0\xE8x", "\xE0\xE8x", "\xE0\xE8X"},        // accents unchanged
      {"ab\rcd", "ab", "AB"},                          // stop at CR
      {std::string("ab\0cd", 5), "ab", "AB"},          // stop at NUL
  };
  for (const auto& c : cases) {
    const auto p = prepareCommandTail(c.tail);
    EXPECT_EQ(p.typed, c.typed) << c.tail;
    EXPECT_EQ(p.capitalised, c.capitalised) << c.tail;
  }
}

TEST(SplitCommandLine, Table) {
  struct Case {
    std::string tail;
    std::size_t maxWords;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", 2, {}},
      {" \t \t", 2, {}},
      {"A", 2, {"A"}},
      {"A B", 2, {"A", "B"}},
      {"\tA\t\t  B \t", 2, {"A", "B"}},
      {"A B C D", 2, {"A", "B"}},
      {"A B C", 3, {"A", "B", "C"}},
      {"\"A B\"", 2, {"\"A", "B\""}},  // no quoting
      {"A", 0, {}},
      {"ONE", 1, {"ONE"}},
      {"ONE TWO", 1, {"ONE"}},
  };
  for (const auto& c : cases) {
    const auto spans = splitCommandLine(c.tail, c.maxWords);
    std::vector<std::string> got;
    for (auto s : spans) got.push_back(c.tail.substr(s.offset, s.length));
    EXPECT_EQ(got, c.words) << "[" << c.tail << "]";
  }
}

// Both spellings split at the same places.
TEST(WordsFromCommandTail, TypedAndCapitalisedSplitAlike) {
  const auto w = wordsFromCommandTail("  sky.txt\t Sky.Atr third");
  ASSERT_EQ(w.wordCount, 2u);
  EXPECT_EQ(w.typed[0], "sky.txt");
  EXPECT_EQ(w.typed[1], "Sky.Atr");
  EXPECT_EQ(w.capitalised[0], "SKY.TXT");
  EXPECT_EQ(w.capitalised[1], "SKY.ATR");
  EXPECT_EQ(wordsFromCommandTail("").wordCount, 0u);
  EXPECT_EQ(wordsFromCommandTail(" x ").wordCount, 1u);
}

TEST(SourceNameTest, Boundaries) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"ABCDEFGH.TXT", true},          {"ABCDEFGH", true},
      {"ABCDEFGHI.TXT", false},        {"ABCDEFGHI", false},
      {"C:\\DATI\\AST.TXT", false},    {"..\\AST.TXT", true},
      {"C:\\D.V2\\LUNGONOME.TXT", true}, {"../EXAMPLES/SAMPLE.TXT", true},
      {"", true},                       {".", true},
      {"A.B.C.D.E.F.G.H.I", true},      {"DIR/ABCD.TXT", true},
      {"DIR/ABCDE.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sourceNameAcceptable(c.name), c.ok) << c.name;
}

TEST(DestinationNameTest, Boundaries) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"ABCDEFGH.ATR", true},  {"ABCDEFGHI.ATR", false}, {"SKYMAP.TXT", false},
      {"SKYMAP", false},       {"ATR", false},           {"C:\\X.ATR", true},
      {".ATR", true},          {"TR", false},            {"", false},
      {"X.ATRX", false},       {"X.ATR.", false},        {"XATR", false},
      {"D/EFGH.ATR", true},    {"DI/EFGHI.ATR", true},   {"DIR/EFGHI.ATR", false},
      {"sky.atr", false},  // the test runs on the capitalised word
  };
  for (const auto& c : cases) EXPECT_EQ(destinationNameAcceptable(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace orbitrax
