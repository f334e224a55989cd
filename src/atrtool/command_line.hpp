// atrtool's command line, GNU style:
//
//   atrtool -h | --help | -V | --version
//   atrtool dump [--format=FORMAT] [--records=RANGE] [--fields=LIST]
//                [--encoding=ENCODING] [--no-header] FILE
//   atrtool diff [-q | --brief] [--max-ulps=N] [--max-count=N]
//                [--color[=WHEN]] A B
//   atrtool check [--strict] [--color[=WHEN]] SOURCE...
//   atrtool info FILE
//
// The command comes first; before it only the help and the version are
// known. After it, options and operands may be mixed; "--" ends the
// options (so a file named "--x" can be given); "-" is an operand, standard
// input, which can be read once only. Long options may be shortened to any
// unambiguous prefix ("--form=csv"); an option that takes an argument takes
// it after '=' or as the next word, but --color only after '=' (a bare
// --color is --color=always); a later option of the same kind wins. Short
// options may be bundled ("-qh"). The help or the version anywhere before
// "--" answers at once, unless an error comes first: the arguments are
// read from left to right and the first error ends the reading.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "atrtool/color.hpp"
#include "atrtool/diff_command.hpp"
#include "atrtool/dump_command.hpp"

namespace orbitrax::atrtool {

enum class Action : std::uint8_t { Help, Version, Dump, Diff, Check, Info };

struct Invocation {
  Action action = Action::Help;
  DumpOptions dump;
  DiffOptions diff;     // but its colour, which `color` decides
  bool strict = false;  // check: warnings count as findings
  ColorChoice color = ColorChoice::Auto;
  std::vector<std::string> files;
};

// A usage error: its one-line message (without the "atrtool: " prefix); an
// argument quoted in it is shown as every name atrtool prints
// (text_escapes.hpp: control bytes as \xHH).
struct UsageError {
  std::string message;
};

// args are argv[1..]. Raises UsageError for an unknown command or option, a
// missing or extra operand, standard input given twice, a missing or bad
// option argument, an option argument given to an option that takes none.
Invocation parseCommandLine(const std::vector<std::string>& args);

}  // namespace orbitrax::atrtool
