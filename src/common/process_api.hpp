// What a program asks of the process it runs in beyond its files: what its
// standard streams are open on, and its environment. Behind one small
// interface, so that what depends on them (colour, the width of a table,
// refusing to read the file standard output writes) can be tested with a
// fake; each platform has an adapter of its own (PosixProcessApi:
// common/posix/posix_process_api.hpp, WindowsProcessApi:
// common/windows/windows_process_api.hpp).
//
// No member fails: a question the system cannot answer gets the answer of
// a descriptor that is no terminal and no regular file, and of a variable
// that is not set.
#pragma once

#include <optional>
#include <string>

namespace orbitrax {

class ProcessApi {
 public:
  virtual ~ProcessApi() = default;
  // Whether fd is open on a terminal.
  virtual bool isTerminal(int fd) = 0;
  // Whether fd is open on a terminal that acts on ANSI escape sequences
  // (colour) rather than show them: every POSIX terminal; on Windows a
  // console whose virtual terminal processing is on.
  virtual bool terminalTakesEscapes(int fd) = 0;
  // The width in columns of the terminal that fd is open on; 0 when fd is
  // no terminal or the terminal does not say.
  virtual unsigned terminalColumns(int fd) = 0;
  // Whether fd is open on a regular file (not a terminal, a pipe, a device
  // or a directory).
  virtual bool isRegularFile(int fd) = 0;
  // The value of the environment variable `name`, or nothing when it is not
  // set (an empty value is a value).
  virtual std::optional<std::string> environmentVariable(const char* name) = 0;
};

}  // namespace orbitrax
