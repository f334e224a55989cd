// The converter's command tail on Windows, where a program gets its command
// line as one text (GetCommandLineA) and splits it itself.
#pragma once

#include <string_view>

namespace orbitrax {

// The command tail: everything after the program's name, the blank or tab
// that ends the name included (as DOS hands a program its tail), to be
// prepared and split by the converter's own rules (no quoting). The name is
// skipped by the rule Windows' C runtime reads argv[0] with: it runs to the
// first blank or tab outside double quotes, every '"' opening or closing a
// quoted part, no backslash escaping anything ("C:\Program Files\x.exe"
// and C:\"My Tools"\x.exe are names whole).
std::string_view commandTailOf(std::string_view commandLine) noexcept;

// The tail with the blanks and tabs at both ends taken off: a tail that is
// exactly --help or --version as its one word asks for that answer, as
// argv[1] alone does on POSIX.
std::string_view onlyWordsOf(std::string_view commandTail) noexcept;

}  // namespace orbitrax
