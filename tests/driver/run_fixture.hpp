// What the driver's tests on fakes share: the fakes and the console's texts
// by their short names, a line that converts, and a run over a fake
// console, terminal and file system.
#pragma once

#include <string>
#include <string_view>

#include "conversion/asteroid_columns.hpp"
#include "driver/run.hpp"
#include "support/asteroid_lines.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_diagnostics.hpp"
#include "support/fake_file_api.hpp"

namespace orbitrax::tests {

using support::FakeConsole;
using support::FakeFileApi;
using support::FakeTerminal;
using support::RecordingDiagnostics;
using support::console::crlf;

inline const std::string& kBanner = support::console::kBanner;
inline const std::string& kUsage = support::console::kUsage;
inline const std::string& kRw = support::console::kReadWriteFailure;
inline const std::string& kSourceNotOpened = support::console::kSourceNotOpened;

// A line that converts: the name, blanks, and a semi-major axis of 1 in
// columns 70-78 (every other field reads as 0).
inline std::string lineNamed(std::string_view name) {
  return support::LineBuilder(0).at(1, name).right(AsteroidField::semiMajorAxis, "1").line();
}

struct Fixture {
  FakeConsole console;
  FakeTerminal terminal;
  FakeFileApi fs;
  int run(std::string_view tail) { return runConversion(tail, console, terminal, fs); }
};

}  // namespace orbitrax::tests
