// atrtool's command line, GNU style:
//
//   atrtool --help | --version
//   atrtool dump [--format=FORMAT | --format FORMAT] FILE
//   atrtool diff A B
//   atrtool check [--strict] SOURCE
//
// The command comes first; before it only --help and --version are known.
// After it, options and operands may be mixed; "--" ends the options (so a
// file named "--x" can be given); long options may be shortened to any
// unambiguous prefix ("--form=csv"); a later --format wins. --help or
// --version anywhere before "--" answers at once, unless an error comes
// first: the arguments are read from left to right and the first error ends
// the reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "atrtool/dump_formats.hpp"

namespace orbitrax::atrtool {

enum class Action : std::uint8_t { Help, Version, Dump, Diff, Check };

struct Invocation {
  Action action = Action::Help;
  DumpFormat format = DumpFormat::Table;
  bool strict = false;  // check: warnings count as findings
  std::vector<std::string> files;
};

// A usage error: its one-line message (without the "atrtool: " prefix); an
// argument quoted in it is shown as every name atrtool prints
// (text_escapes.hpp: control bytes as \xHH).
struct UsageError {
  std::string message;
};

// args are argv[1..]. Raises UsageError for an unknown command or option, a
// missing or extra operand, a missing or bad option argument, an option
// argument given to an option that takes none.
Invocation parseCommandLine(const std::vector<std::string>& args);

}  // namespace orbitrax::atrtool
