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
#include "atrtool/info_command.hpp"
#include "atrtool/tool_error.hpp"
#include "common/version.hpp"

namespace orbitrax::atrtool {
namespace {

constexpr std::string_view kHelp =
    "Usage: atrtool COMMAND [OPTION]... FILE...\n"
    "Look inside .atr files of 101-byte orbit records, and check asteroid lists\n"
    "before orbitrax converts them. A FILE of - is standard input.\n"
    "\n"
    "Commands:\n"
    "  dump FILE.ATR       print the records, one line each, in a table for people\n"
    "                      (as wide as the terminal), CSV, TSV, JSON or JSON Lines\n"
    "  diff A.ATR B.ATR    compare two files record by record and field by field,\n"
    "                      floating fields with their distance in units in the\n"
    "                      last place; a summary line at the end\n"
    "  check SOURCE.TXT... read asteroid lists as orbitrax reads and converts them,\n"
    "                      write nothing, and report SOURCE.TXT:LINE:COLUMN: error:\n"
    "                      for every line orbitrax would stop at, and warning: for\n"
    "                      what it would accept but is probably a mistake (text\n"
    "                      after a number, a blank field, a short line, ...); a\n"
    "                      summary line for each list, and a total for several\n"
    "  info FILE.ATR       the records, the size, any trailing bytes, and whether\n"
    "                      the records look like those orbitrax writes\n"
    "\n"
    "Options of dump:\n"
    "      --format=FORMAT   table (the default), csv (RFC 4180, CR LF), tsv,\n"
    "                        json (one array) or jsonl (JSON Lines)\n"
    "      --records=RANGE   only the records N, N-M or N- (counted from 1)\n"
    "      --fields=LIST     only these columns, in this order: names from record,\n"
    "                        the fields, name_hex and perihelion, comma-separated;\n"
    "                        or all, every column of the format\n"
    "      --encoding=ENC    read the names as utf8, latin1, cp437 or cp1252\n"
    "                        (default: utf8 when they all are UTF-8, else latin1)\n"
    "      --no-header       no header line\n"
    "Options of diff:\n"
    "  -q, --brief           say only whether the files differ\n"
    "      --max-ulps=N      floating values up to N ulps apart count as equal\n"
    "      --max-count=N     stop after N differing records\n"
    "Options of check:\n"
    "      --strict          warnings count as findings too\n"
    "Options of diff and check:\n"
    "      --color[=WHEN]    colour: never, always (a bare --color), or auto (the\n"
    "                        default): on a terminal, unless NO_COLOR is set\n"
    "Options of every command:\n"
    "  -h, --help            display this help and exit\n"
    "  -V, --version         output version information and exit\n"
    "\n"
    "Exit status:\n"
    "  0  success; diff: the files are identical; check: orbitrax would\n"
    "     convert every line; info: whole records, all plausible\n"
    "  1  dump, check, info: a file that cannot be read; dump: a file that\n"
    "     ends in a partial record; diff: the files differ; check: orbitrax\n"
    "     would stop at a line (with --strict: or there is a warning); info:\n"
    "     not an .atr file, or a partial record at the end\n"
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

int runInvocation(const Invocation& inv, const ToolContext& context) {
  switch (inv.action) {
    case Action::Help:
      context.out.write(kHelp);
      context.out.flush();
      return 0;
    case Action::Version:
      context.out.write(versionText());
      context.out.flush();
      return 0;
    case Action::Dump: return runDump(context, inv.files[0], inv.dump);
    case Action::Diff: {
      DiffOptions options = inv.diff;
      options.color = colorWanted(inv.color, context.process, context.outFd);
      return runDiff(context, inv.files[0], inv.files[1], options);
    }
    case Action::Check: {
      CheckOptions options;
      options.strict = inv.strict;
      options.color = colorWanted(inv.color, context.process, context.outFd);
      return runCheck(context, inv.files, options);
    }
    case Action::Info: return runInfo(context, inv.files[0]);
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

int runAtrtool(const std::vector<std::string>& args, const ToolContext& context) {
  TextSink& out = context.out;
  TextSink& err = context.err;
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
    return runInvocation(inv, context);
  } catch (const ToolError& e) {
    // Only --help and --version get here, when standard output fails.
    writeDiagnostic(err, e.message);
  } catch (const std::bad_alloc&) {
    return memoryExhausted(out, err, failureStatus(inv.action));
  }
  return failureStatus(inv.action);
}

int runAtrtoolProcess(int argc, const char* const* argv, FileApi& files, ProcessApi& process, int outFd,
                      int errFd) {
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
        return runAtrtool(args, ToolContext{files, process, out, err, outFd});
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
