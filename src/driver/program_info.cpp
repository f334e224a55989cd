#include "driver/program_info.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text_builder.hpp"
#include "common/version.hpp"
#include "conversion/arithmetic_backend.hpp"
#include "driver/run.hpp"

namespace orbitrax {
namespace {

constexpr std::string_view kHelp =
    "Usage: orbitrax SOURCE DESTINATION.ATR\n"
    "  or:  orbitrax --help\n"
    "  or:  orbitrax --version\n"
    "Convert an asteroid orbit list in fixed-column ASCII text, one asteroid a\n"
    "line, into DESTINATION.ATR: one 101-byte orbit record for every line that\n"
    "is not empty, in the order of the lines. A missing destination is created,\n"
    "an existing one is replaced.\n"
    "\n"
    "The names are tested in capitals, each as a whole, directories included:\n"
    "  SOURCE           its stem, everything before the first '.', is at most\n"
    "                   8 bytes: AST.TXT passes, and so does\n"
    "                   ./data/asteroids.txt, whose stem is empty because the\n"
    "                   first '.' comes first; asteroids.txt (a stem of 9\n"
    "                   bytes) is refused\n"
    "  DESTINATION.ATR  ends in .atr in any letter case and is at most 12 bytes\n"
    "Blanks and tabs separate the names, with no quoting; words after the\n"
    "second are ignored. The files are opened with the letters as typed.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "Each is an option only when it is the one and only argument; any other\n"
    "command line is read as file names.\n"
    "\n"
    "The console text of a conversion is fixed Italian text with CR LF line\n"
    "ends. A run that stops also writes one line in English to standard error\n"
    "that says why: the file, the line, the column and the field, or the\n"
    "system's reason, as in\n"
    "  orbitrax: AST.TXT:5000:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n"
    "\n"
    "Exit status:\n"
    "  0  the list was converted\n"
    "  1  a read or write failure (every record written before it is in the\n"
    "     destination, whole), or standard output cannot be written\n"
    "  2  a name missing or refused, or a source that cannot be opened (the\n"
    "     usage text)\n"
    "\n"
    "Full documentation: man orbitrax; the record and input layout in\n"
    "share/doc/orbitrax/format.md under the installation prefix.\n";

// The whole of bytes to fd, or the errno of the write that failed. At most
// 1 GiB a call: the count is an unsigned int in Windows' C library.
int writeWhole(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const auto count = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    const ssize_t n = ::write(fd, bytes.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

InfoRequest infoRequestOf(std::string_view commandTail) noexcept {
  if (commandTail == "--help") return InfoRequest::Help;
  if (commandTail == "--version") return InfoRequest::Version;
  return InfoRequest::None;
}

std::string_view helpText() noexcept { return kHelp; }

std::string versionText() {
  std::string text = "orbitrax (ORBITRAX) ";
  text += projectVersion();
  text += "\narithmetic: ";
  text += kArithmeticBackendDescription;
  text += '\n';
  return text;
}

int answerInfoRequest(InfoRequest request, int outFd, Diagnostics& diagnostics) {
  const std::string text = request == InfoRequest::Version ? versionText() : std::string(helpText());
  const int error = writeWhole(outFd, text);
  if (error == 0) return kExitNormal;
  FixedText<128> message;
  message.builder().append("write error: ").appendSystemReason(error);
  diagnostics.say(message.view());  // nowhere left to report a failure of this one
  return kExitFailure;
}

}  // namespace orbitrax
