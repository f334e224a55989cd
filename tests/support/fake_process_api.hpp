// FakeProcessApi: what the standard streams are open on and the environment,
// as the test sets them: descriptors are neither terminals nor regular files
// and no variable is set until said otherwise.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/process_api.hpp"

namespace orbitrax::support {

class FakeProcessApi final : public ProcessApi {
 public:
  std::map<int, unsigned> terminals;  // descriptor -> its columns (0: unknown)
  std::set<int> showingEscapes;       // terminals that show escape sequences
  std::set<int> regularFiles;
  std::map<std::string, std::string> environment;

  bool isTerminal(int fd) override { return terminals.count(fd) != 0; }
  bool terminalTakesEscapes(int fd) override { return isTerminal(fd) && showingEscapes.count(fd) == 0; }
  unsigned terminalColumns(int fd) override {
    const auto t = terminals.find(fd);
    return t == terminals.end() ? 0 : t->second;
  }
  bool isRegularFile(int fd) override { return regularFiles.count(fd) != 0; }
  std::optional<std::string> environmentVariable(const char* name) override {
    const auto v = environment.find(name);
    if (v == environment.end()) return std::nullopt;
    return v->second;
  }
};

}  // namespace orbitrax::support
