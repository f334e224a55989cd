// --help and --version: which command tails ask for them, and the form of
// the help text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/program_info.hpp"

namespace orbitrax {
namespace {

// Only the exact word is a request; the rest are tails of a conversion run.
TEST(InfoRequest, OnlyTheExactWordIsARequest) {
  using namespace std::string_literals;
  struct Case {
    std::string tail;
    InfoRequest request;
  };
  const Case cases[] = {
      {"--help", InfoRequest::Help},
      {"--version", InfoRequest::Version},
      {"", InfoRequest::None},
      {"--help x", InfoRequest::None},
      {"x --help", InfoRequest::None},
      {"--help --version", InfoRequest::None},
      {"--version --help", InfoRequest::None},
      {" --help", InfoRequest::None},
      {"--help ", InfoRequest::None},
      {"\t--version", InfoRequest::None},
      {"--version\t", InfoRequest::None},
      {"--help\r", InfoRequest::None},
      {"--help\0"s, InfoRequest::None},
      {"--HELP", InfoRequest::None},
      {"--Help", InfoRequest::None},
      {"--VERSION", InfoRequest::None},
      {"-h", InfoRequest::None},
      {"-?", InfoRequest::None},
      {"-v", InfoRequest::None},
      {"-V", InfoRequest::None},
      {"--he", InfoRequest::None},
      {"--vers", InfoRequest::None},
      {"--helpx", InfoRequest::None},
      {"--version=1", InfoRequest::None},
      {"---help", InfoRequest::None},
      {"-help", InfoRequest::None},
      {"help", InfoRequest::None},
      {"version", InfoRequest::None},
      {"/?", InfoRequest::None},
  };
  for (const Case& c : cases) EXPECT_EQ(infoRequestOf(c.tail), c.request) << '"' << c.tail << '"';
}

// A text for a terminal of 80 columns: printable ASCII, LF line ends (no
// CR), no line wider than 79 columns or ending in a blank, an LF at the end.
TEST(InfoRequest, HelpTextFitsAnEightyColumnTerminal) {
  const std::string_view text = helpText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      const std::string_view line = text.substr(lineStart, i - lineStart);
      EXPECT_LE(line.size(), 79u) << line;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
      lineStart = i + 1;
      continue;
    }
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << i << " is " << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace orbitrax
