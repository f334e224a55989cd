// The fatal report: its fragments, the key wait, the code address.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver/fatal_report.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using support::FakeConsole;
using support::FakeTerminal;

TEST(FatalReport, FragmentsInOrderWithoutTerminal) {
  FakeConsole console;
  FakeTerminal terminal;
  bool closed = false;
  const Failure failure{FailureKind::FileNotFound, nullptr};
  EXPECT_EQ(fatalReport(failure, console, terminal, [&] { closed = true; }), 1);
  EXPECT_EQ(console.writes,
            (std::vector<std::string>{"\r\n", "File non trovato", " nel ", "riga ", "Manca il numero di riga in ",
                                      "modulo ", "ORBITRAX", " all'indirizzo ", "0000:0000", "\r\n"}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask"}));
}

TEST(FatalReport, KeyWaitOnlyOnTerminals) {
  FakeConsole console;
  FakeTerminal terminal;
  terminal.terminals = true;
  std::vector<std::string> order;
  EXPECT_EQ(fatalReport({FailureKind::DivisionByZero, nullptr}, console, terminal, [&] {
              order.push_back("close at write " + std::to_string(console.writes.size()));
            }),
            1);
  EXPECT_EQ(order, (std::vector<std::string>{"close at write 10"}));
  ASSERT_EQ(console.writes.size(), 13u);
  EXPECT_EQ(console.writes[1], "Divisione per zero");
  EXPECT_EQ(console.writes[10], "\r\n");
  EXPECT_EQ(console.writes[11], support::console::kPressAKey);
  EXPECT_EQ(console.writes[12], "\r\n");
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask", "pause", "flush", "key"}));
}

TEST(FatalReport, WriteErrorsAreIgnored) {
  FakeConsole console;
  console.failFrom(0);
  FakeTerminal terminal;
  terminal.terminals = true;
  bool closed = false;
  EXPECT_EQ(fatalReport({FailureKind::DiskFull, nullptr}, console, terminal, [&] { closed = true; }), 1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"ask", "pause", "flush", "key"}));
}

[[gnu::noinline]] void someCode() { asm volatile(""); }

// The address of code in this program is shown as its offset in the program,
// so it is smaller than the program's file, wherever the program was loaded;
// an address outside every loaded object is shown as it is, its upper and
// lower 16 bits.
TEST(FatalReport, CodeAddressIsTheOffsetFromTheLoadBase) {
  const std::string shown(formatCodeAddress(reinterpret_cast<const void*>(&someCode)).view());
  ASSERT_TRUE(std::regex_match(shown, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << shown;
  const unsigned long offset = std::stoul(shown.substr(0, 4) + shown.substr(5, 4), nullptr, 16);
  std::error_code ec;
  const auto programSize = std::filesystem::file_size(support::thisProgramsFile(), ec);
  ASSERT_FALSE(ec);
  EXPECT_LT(offset, programSize) << shown;
  EXPECT_EQ(formatCodeAddress(reinterpret_cast<const void*>(0x12345678)).view(), "1234:5678");
}

}  // namespace
}  // namespace orbitrax
