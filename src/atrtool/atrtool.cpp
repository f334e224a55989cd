#include "atrtool/atrtool.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>

#include "atrtool/check_command.hpp"
#include "atrtool/command_line.hpp"
#include "atrtool/diff_command.hpp"
#include "atrtool/dump_command.hpp"
#include "atrtool/tool_error.hpp"
#include "common/version.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr std::string_view kHelp =
    "Usage: atrtool COMMAND [OPTION]... FILE...\n"
    "Look inside .atr files of 101-byte orbit records.\n"
    "\n"
    "Commands:\n"
    "  dump [--format=FORMAT] FILE.ATR\n"
    "              print every record, one line each, with every field;\n"
    "              FORMAT is table (aligned columns for people, the default),\n"
    "              csv (RFC 4180, CR LF line ends) or jsonl (JSON Lines)\n"
    "  diff A.ATR B.ATR\n"
    "              compare two files record by record and field by field,\n"
    "              floating fields with their distance in units in the last\n"
    "              place; a summary line at the end\n"
    "  check [--strict] SOURCE.TXT\n"
    "              read an asteroid list as orbitrax reads and converts it,\n"
    "              write nothing, and report SOURCE.TXT:LINE:COLUMN: error:\n"
    "              for every line orbitrax would stop at, and warning: for\n"
    "              what it would accept but is probably a mistake (a number\n"
    "              followed by text it ignores, a blank field, a short line,\n"
    "              a decimal comma among points, ...); a summary line at the\n"
    "              end says where orbitrax would stop\n"
    "\n"
    "Options:\n"
    "      --format=FORMAT  (dump) table, csv or jsonl\n"
    "      --strict         (check) warnings count as findings too\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  success; diff: the files are identical; check: orbitrax would\n"
    "     convert every line\n"
    "  1  dump, check: a file that cannot be read; dump: a file that ends in\n"
    "     a partial record; diff: the files differ; check: orbitrax would\n"
    "     stop at a line (with --strict: or there is a warning)\n"
    "  2  a usage error; diff: a file that cannot be read\n";

int failureStatus(Action action) { return action == Action::Diff ? kDiffTrouble : 1; }

constexpr std::string_view kMemoryExhausted = "memory exhausted";

// The status of a run out of memory: of the command word, the first of the
// words that is no option.
template <class Words>
int exhaustedStatusOf(const Words& words) noexcept {
  for (const std::string_view word : words)
    if (!word.starts_with('-')) return word == "diff" ? kDiffTrouble : 1;
  return 1;
}

int runInvocation(const Invocation& inv, FileApi& files, TextSink& out, TextSink& err) {
  switch (inv.action) {
    case Action::Help:
      out.write(kHelp);
      out.flush();
      return 0;
    case Action::Version:
      out.write(versionText());
      out.flush();
      return 0;
    case Action::Dump: return runDump(files, inv.files[0], inv.format, out, err);
    case Action::Diff: return runDiff(files, inv.files[0], inv.files[1], out, err);
    case Action::Check: {
      CheckOptions options;
      options.strict = inv.strict;
      return runCheck(files, inv.files[0], options, out, err);
    }
  }
  return failureStatus(inv.action);
}

}  // namespace

std::string_view helpText() noexcept { return kHelp; }

std::string versionText() {
  std::string text = "atrtool (ORBITRAX) ";
  text += projectVersion();
  text += '\n';
  return text;
}

// Whatever was written before memory ran out is written out first.
int memoryExhausted(TextSink& out, TextSink& err, int status) noexcept {
  try {
    out.flush();
  } catch (...) {
  }
  writeDiagnostic(err, kMemoryExhausted);
  return status;
}

int exhaustedStatus(int argc, const char* const* argv) noexcept {
  return exhaustedStatusOf(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1)));
}

int runAtrtool(const std::vector<std::string>& args, FileApi& files, TextSink& out, TextSink& err) {
  Invocation inv;
  try {
    inv = parseCommandLine(args);
  } catch (const UsageError& e) {
    writeDiagnostic(err, e.message + "\nTry 'atrtool --help' for more information.");
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    return memoryExhausted(out, err, exhaustedStatusOf(args));
  }
  try {
    return runInvocation(inv, files, out, err);
  } catch (const ToolError& e) {
    // Only --help and --version get here, when standard output fails.
    writeDiagnostic(err, e.message);
  } catch (const std::bad_alloc&) {
    return memoryExhausted(out, err, failureStatus(inv.action));
  }
  return failureStatus(inv.action);
}

int runAtrtoolProcess(int argc, const char* const* argv, FileApi& files, int outFd, int errFd) {
  // More than the run's buffers and the C++ runtime's reserve for raising
  // failures take together.
  constexpr std::size_t kHeapRoom = 512 * 1024;
  void* probe = std::malloc(kHeapRoom);
  if (probe != nullptr) {
    std::free(probe);
    try {
      FdTextSink err(errFd, 4096);
      try {
        FdTextSink out(outFd);
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1));
        return runAtrtool(args, files, out, err);
      } catch (const std::bad_alloc&) {
        writeDiagnostic(err, kMemoryExhausted);
        return exhaustedStatus(argc, argv);
      }
    } catch (const std::bad_alloc&) {
    }
  }
  // Not even standard error's buffer could be had.
  const std::string_view line = "atrtool: memory exhausted\n";
  // The count as an unsigned int, the type of Windows' C library: the line
  // is short.
  [[maybe_unused]] const auto ignored = ::write(errFd, line.data(), static_cast<unsigned>(line.size()));
  return exhaustedStatus(argc, argv);
}

}  // namespace orbitrax::atrtool
