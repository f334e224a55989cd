#include <gtest/gtest.h>

#include <string>

#include "atrtool/color.hpp"
#include "support/fake_process_api.hpp"

namespace orbitrax::atrtool {
namespace {

// auto: a terminal, no NO_COLOR (an empty one counts as none), a TERM that
// is not dumb; always and never as they say.
TEST(Color, WhenItIsWanted) {
  struct Case {
    ColorChoice choice;
    bool terminal;
    std::optional<std::string> noColor, term;
    bool wanted;
  };
  const Case cases[] = {
      {ColorChoice::Auto, true, std::nullopt, "xterm", true},
      {ColorChoice::Auto, true, std::nullopt, std::nullopt, true},
      {ColorChoice::Auto, false, std::nullopt, "xterm", false},
      {ColorChoice::Auto, true, "1", "xterm", false},
      {ColorChoice::Auto, true, "", "xterm", true},
      {ColorChoice::Auto, true, std::nullopt, "dumb", false},
      {ColorChoice::Always, false, "1", "dumb", true},
      {ColorChoice::Never, true, std::nullopt, "xterm", false},
  };
  for (const Case& c : cases) {
    support::FakeProcessApi process;
    if (c.terminal) process.terminals[1] = 80;
    if (c.noColor) process.environment["NO_COLOR"] = *c.noColor;
    if (c.term) process.environment["TERM"] = *c.term;
    EXPECT_EQ(colorWanted(c.choice, process, 1), c.wanted)
        << static_cast<int>(c.choice) << c.terminal << c.noColor.value_or("-") << c.term.value_or("-");
  }
  // A terminal that would show the escape sequences rather than act on
  // them (a Windows console without virtual terminal processing).
  support::FakeProcessApi plainConsole;
  plainConsole.terminals[1] = 80;
  plainConsole.showingEscapes.insert(1);
  EXPECT_FALSE(colorWanted(ColorChoice::Auto, plainConsole, 1));
  EXPECT_TRUE(colorWanted(ColorChoice::Always, plainConsole, 1));
  EXPECT_EQ(colorChoiceNamed("always"), ColorChoice::Always);
  EXPECT_FALSE(colorChoiceNamed("yes"));
  std::string out;
  appendColored(out, "error", kErrorColor, true);
  appendColored(out, ":", kErrorColor, false);
  EXPECT_EQ(out, "\x1B[1;31merror\x1B[m:");
}

}  // namespace
}  // namespace orbitrax::atrtool
