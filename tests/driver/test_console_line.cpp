// The console's lines, on a fake console.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/fake_console.hpp"

namespace orbitrax {
namespace {

using support::FakeConsole;

// A console line is one write up to the line buffer's 256 bytes (every
// console line is far shorter), two writes beyond it.
TEST(ConsoleLine, OneWriteUpToItsBufferTwoBeyond) {
  for (const std::size_t length : {0u, 71u, 254u, 255u, 300u}) {
    SCOPED_TRACE(length);
    FakeConsole console;
    const std::string text(length, 'x');
    console.printLine(text);
    EXPECT_EQ(console.text(), text + "\r\n");
    EXPECT_EQ(console.writes.size(), length <= 254 ? 1u : 2u);
  }
}

}  // namespace
}  // namespace orbitrax
