// Fakes of the driver's console and terminal interfaces.
#pragma once

#include <string>
#include <vector>

#include "common/failure.hpp"
#include "driver/console.hpp"

namespace orbitrax::testing {

// Records every write; from write number failFrom (0-based) on, each write
// raises failKind instead (and is not recorded).
class FakeConsole : public Console {
 public:
  std::vector<std::string> writes;
  std::size_t failFrom = static_cast<std::size_t>(-1);
  FailureKind failKind = FailureKind::DiskFull;
  std::size_t attempts = 0;
  void write(std::string_view bytes) override {
    if (attempts++ >= failFrom) raiseFailure(failKind);
    writes.emplace_back(bytes);
  }
  std::string text() const {
    std::string t;
    for (const auto& w : writes) t += w;
    return t;
  }
};

class FakeTerminal : public Terminal {
 public:
  bool terminals = false;
  std::vector<std::string> calls;
  bool inputAndOutputAreTerminals() override {
    calls.push_back("ask");
    return terminals;
  }
  void pauseBriefly() override { calls.push_back("pause"); }
  void discardTypeahead() override { calls.push_back("flush"); }
  void waitForKey() override { calls.push_back("key"); }
};

}  // namespace orbitrax::testing
