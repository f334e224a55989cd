// Fakes of the driver's console and terminal interfaces.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "driver/console.hpp"

namespace orbitrax::support {

// Records every write that succeeds. failWhen, when set, is asked before each
// attempted write (its bytes and its number among all attempts, from 0)
// whether that write fails; a failing write raises failKind (with failErrno
// as a write's errno) and is not recorded.
class FakeConsole : public Console {
 public:
  std::vector<std::string> writes;
  std::function<bool(std::string_view bytes, std::size_t attempt)> failWhen;
  FailureKind failKind = FailureKind::DiskFull;
  int failErrno = ENOSPC;
  int fd = -1;  // the descriptor the console claims to write to

  // Every write from attempt `first` on fails.
  void failFrom(std::size_t first) {
    failWhen = [first](std::string_view, std::size_t attempt) { return attempt >= first; };
  }

  void write(std::string_view bytes) override {
    const std::size_t attempt = attempts_++;
    if (failWhen && failWhen(bytes, attempt)) raiseFileFailure(FileOperation::Write, failKind, failErrno);
    writes.emplace_back(bytes);
  }
  int descriptor() const noexcept override { return fd; }
  std::string text() const {
    std::string t;
    for (const auto& w : writes) t += w;
    return t;
  }

 private:
  std::size_t attempts_ = 0;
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

}  // namespace orbitrax::support
