#include <gtest/gtest.h>

#include <string>

#include "driver/command_tail.hpp"
#include "driver/windows/windows_command_line.hpp"

namespace orbitrax {
namespace {

TEST(WindowsCommandLine, TheTailFollowsTheProgramsNameAsTheRuntimeReadsIt) {
  struct Case {
    std::string line;
    std::string tail;
  };
  const Case cases[] = {
      {"orbitrax SKY.TXT SKY.ATR", " SKY.TXT SKY.ATR"},
      {"orbitrax.exe\tSKY.TXT\tSKY.ATR", "\tSKY.TXT\tSKY.ATR"},
      {"\"C:\\Program Files\\ORBITRAX\\orbitrax.exe\" A.TXT B.ATR", " A.TXT B.ATR"},
      {"C:\\\"My Tools\"\\orbitrax.exe A.TXT B.ATR", " A.TXT B.ATR"},  // a quoted part inside the name
      {"\"C:\\Tools\\\"orbitrax A.TXT", " A.TXT"},                       // no backslash escapes the quote
      {"orbitrax", ""},
      {"orbitrax   ", "   "},
      {"\"unclosed name A.TXT B.ATR", ""},
      {"", ""},
      {"orbitrax \"A B.TXT\" X.ATR", " \"A B.TXT\" X.ATR"},  // the tail keeps its quotes
  };
  for (const auto& c : cases) EXPECT_EQ(commandTailOf(c.line), c.tail) << c.line;
}

// No quoting in the converter's own rules: a quote mark is a byte of a word.
TEST(WindowsCommandLine, TheTailIsSplitByTheConvertersRules) {
  const CommandWords words = wordsFromCommandTail(commandTailOf("orbitrax \"sky.txt\"  c:\\lists\\SKY.ATR third"));
  ASSERT_EQ(words.wordCount, 2u);
  EXPECT_EQ(words.typed[0], "\"sky.txt\"");
  EXPECT_EQ(words.capitalised[0], "\"SKY.TXT\"");
  EXPECT_EQ(words.typed[1], "c:\\lists\\SKY.ATR");
}

TEST(WindowsCommandLine, OnlyAWholeTailOfOneWordIsAnOption) {
  EXPECT_EQ(onlyWordsOf(" --help"), "--help");
  EXPECT_EQ(onlyWordsOf("\t --version \t"), "--version");
  EXPECT_EQ(onlyWordsOf(" --help x"), "--help x");
  EXPECT_EQ(onlyWordsOf(" \"--help\""), "\"--help\"");
  EXPECT_EQ(onlyWordsOf("   "), "");
}

}  // namespace
}  // namespace orbitrax
