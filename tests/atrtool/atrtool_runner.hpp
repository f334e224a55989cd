// Runs the built atrtool (ATRTOOL_BINARY) in a directory and keeps what it
// writes (support/run_program.hpp):
//
//   const auto r = runAtrtool({"dump", "A.ATR"}, dir.path());
//   r.exitStatus, r.termSignal, r.stdoutBytes, r.stderrBytes
//   expectRun(r, 0, "...", "");
//
// stdoutPath, when given, is opened for writing as the child's standard
// output instead (r.stdoutBytes stays empty), as "/dev/full" for a full
// medium. runAtrtoolOnTerminal gives it a terminal of that many columns
// instead, NO_COLOR unset and TERM=xterm unless `environment` says
// otherwise.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

#ifndef ATRTOOL_BINARY
#error "ATRTOOL_BINARY must name the atrtool executable"
#endif

namespace orbitrax::atrtool::tests {

// The run's exit status (no signal), standard output and standard error.
inline void expectRun(const support::ProgramRun& run, int status, const std::string& out, const std::string& err) {
  EXPECT_EQ(run.termSignal, 0);
  EXPECT_EQ(run.exitStatus, status);
  EXPECT_EQ(run.stdoutBytes, out);
  EXPECT_EQ(run.stderrBytes, err);
}

inline support::ProgramRun runAtrtool(const std::vector<std::string>& args, const std::string& cwd,
                                      const std::string& stdoutPath = "") {
  support::ProgramOptions options;
  options.args = args;
  options.cwd = cwd;
  options.stdoutPath = stdoutPath;
  return support::runProgram(ATRTOOL_BINARY, options);
}

inline support::ProgramRun runAtrtoolOnTerminal(const std::vector<std::string>& args, const std::string& cwd,
                                                unsigned short columns,
                                                const std::vector<std::string>& environment = {}) {
  support::ProgramOptions options;
  options.args = args;
  options.cwd = cwd;
  options.terminalColumns = columns;
  options.environment = {"NO_COLOR", "TERM=xterm"};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  return support::runProgram(ATRTOOL_BINARY, options);
}

}  // namespace orbitrax::atrtool::tests
