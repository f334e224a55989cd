#include "driver/run.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "common/failure.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "driver/command_tail.hpp"
#include "driver/fatal_report.hpp"
#include "driver/messages.hpp"
#include "driver/program_info.hpp"
#include "lines/line_reader.hpp"
#include "lines/source_file.hpp"
#include "recordfile/orbit_record.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax {
namespace {

// The reader keeps the first bytes of each line and counts the rest: what it
// keeps must reach the last column any field is read from, and no further
// byte changes a record.
static_assert(LineReader::kKeptBytes == kLastAsteroidColumn);

// Where a failure goes, as the run moves on. `SourceOpenRoute` is armed while
// the source is opened, `ReadWriteRoute` from the opening of the destination
// to the end. While a route's own steps run, and inside `endRun`, a failure
// takes no route: it ends the run with the fatal report, as it does before
// any route is armed.
enum class RouteState : std::uint8_t {
  NoneArmed,                // command tail, banner, name tests
  SourceOpenArmed,          // opening the source; the usage text after SourceOpenRoute
  SourceOpenRouteRunning,   // SourceOpenRoute's message and empty line
  ReadWriteArmed,           // the destination, the loop, closing, the closing message
  ReadWriteRouteRunning,    // ReadWriteRoute's message; it stays in use to the end
  EndingRun,                // endRun closing what is still open
};

// The source's read buffer. Static, so that the run needs no memory for it
// once it has started: a run that failed to get it after the destination
// was cut would lose the older destination. One run at a time per process.
alignas(64) std::uint8_t gSourceChunk[LineReader::kDefaultChunkSize];

class Run {
 public:
  Run(Console& console, Terminal& terminal, FileApi& files, const TerminationSignals& signals,
      Diagnostics& diagnostics)
      : console_(console),
        terminal_(terminal),
        files_(files),
        signals_(signals),
        diagnostics_(diagnostics),
        source_(files),
        destination_(files) {}

  int execute(std::string_view commandTail) {
    return routed([&] { return sequence(commandTail); });
  }

 private:
  int sequence(std::string_view commandTail) {
    // The words live as long as the run: a failure route still names them
    // after the steps have been left.
    words_ = wordsFromCommandTail(commandTail);
    const CommandWords& words = words_;
    // A console that writes into the source itself (>>S.TXT, 1<>S.TXT) would
    // put its text into it, from the banner on: refused as soon as the
    // command tail names a source, before anything is printed.
    if (words.wordCount >= 1 && consoleWritesInto(words.typed[0])) {
      sayAbout(words.typed[0], "standard output is the source file");
      return kExitFailure;
    }
    for (auto line : messages::kBanner) console_.printLine(line);

    if (words.wordCount == 1) {
      console_.printLine(messages::kOneName);
      return printUsageAndEnd();
    }
    if (words.wordCount == 0) {
      console_.printLine(messages::kNoNames);
      return printUsageAndEnd();
    }
    // The name tests look at the capitalised words, the source's first: when
    // both are bad only its message is printed.
    if (!sourceNameAcceptable(words.capitalised[0])) {
      console_.printLine(messages::kBadSourceName);
      console_.printLine("");
      return printUsageAndEnd();
    }
    if (!destinationNameAcceptable(words.capitalised[1])) {
      console_.printLine(messages::kBadDestinationName);
      console_.printLine("");
      return printUsageAndEnd();
    }

    // The file system gets the names as typed.
    route_ = RouteState::SourceOpenArmed;
    source_.open(words.typed[0]);
    LineReader reader(source_, gSourceChunk);
    // Nothing the run needs from here to its end takes memory.
    route_ = RouteState::ReadWriteArmed;
    refuseDestinationInUse(words.typed[1]);
    if (signals_.caught() != 0) return terminated();  // the destination stays as it is
    destination_.openRecordFile(words.typed[1], words.capitalised[1]);

    // One record per line that has any byte at all; an empty line takes no
    // record number.
    while (!reader.sourceAtEnd()) {
      const std::string_view line = reader.readSourceLine();
      if (reader.lastLineLength() == 0) continue;
      convertLine(line, record_, values_);
      destination_.writeNextRecord(record_);
      if (signals_.caught() != 0) return terminated();
    }

    source_.close();
    destination_.closeRecordFile();
    console_.printLine("");
    console_.printLine("");
    console_.printText(messages::kClosing);
    console_.printLine(words.capitalised[1]);
    return endRun(kExitNormal);
  }

  // Opening the destination cuts it to length 0: were it the source itself,
  // the source would be lost before a byte of it was read. Were it the file
  // the console writes to (orbitrax SKY.TXT SKY.ATR > SKY.ATR), the console
  // text would land among its records.
  void refuseDestinationInUse(const std::string& destinationPath) {
    bool same = false;
    if (files_.isSameFile(source_.descriptor(), destinationPath.c_str(), &same) < 0)
      raiseFailure(failureKindFromErrno(errno));
    if (same) raiseFailure(FailureKind::AccessDenied);
    if (consoleWritesInto(destinationPath)) raiseFailure(FailureKind::AccessDenied);
  }

  // Whether the console's descriptor is the file at path. A console whose
  // file cannot be asked about is no reason to refuse: the console reports
  // its own failures.
  bool consoleWritesInto(const std::string& path) {
    const int fd = console_.descriptor();
    bool same = false;
    return fd >= 0 && files_.isSameFile(fd, path.c_str(), &same) == 0 && same;
  }

  int printUsageAndEnd() {
    for (auto line : messages::kUsage) console_.printLine(line);
    return endRun(kExitUsage);
  }

  // Closes what is still open; a failure in here goes to the fatal report.
  int endRun(int status) {
    route_ = RouteState::EndingRun;
    if (source_.isOpen()) source_.close();
    if (destination_.isOpen()) destination_.closeRecordFile();
    return status;
  }

  // Records are whole (each is one write, which a caught signal does not
  // cut); closing writes nothing. Errors of the closing are not reported.
  int terminated() {
    closeQuietly();
    return kExitFailure;
  }

  void closeQuietly() noexcept {
    source_.closeIgnoringErrors();
    if (destination_.isOpen()) {
      try {
        destination_.closeRecordFile();
      } catch (...) {
      }
    }
  }

  // A failure that comes with a terminating signal is the signal's doing (a
  // blocked call it ended, or one that refused to start): no route, no
  // report.
  int dispatch(const Failure& failure) {
    if (signals_.caught() != 0) return terminated();
    return routed([&] {
      switch (route_) {
        case RouteState::SourceOpenArmed:
          route_ = RouteState::SourceOpenRouteRunning;
          console_.printLine(messages::kSourceNotOpened);
          console_.printLine("");
          // The usage text runs with the route armed and not in use: a
          // failure in it takes the route again.
          route_ = RouteState::SourceOpenArmed;
          return printUsageAndEnd();
        case RouteState::ReadWriteArmed:
          route_ = RouteState::ReadWriteRouteRunning;
          explain(failure);
          console_.printLine(messages::kReadWriteFailure);
          return endRun(kExitFailure);
        case RouteState::NoneArmed:
        case RouteState::SourceOpenRouteRunning:
        case RouteState::ReadWriteRouteRunning:
        case RouteState::EndingRun:
          break;
      }
      return fatal(failure);
    });
  }

  // Runs steps and dispatches what they throw; anything thrown that is not a
  // Failure still ends the run as one. The failure is taken from the handler
  // itself, not rethrown: a rethrow needs memory of its own.
  template <class Steps>
  int routed(Steps&& steps) {
    try {
      return steps();
    } catch (const Failure& f) {
      return dispatch(f);
    } catch (const std::bad_alloc&) {
      return dispatch(Failure{FailureKind::OutOfMemory, nullptr});
    } catch (...) {
      return dispatch(Failure{FailureKind::InternalError, nullptr});
    }
  }

  // What standard error says beside the read/write route's message, where
  // the message alone would not say why.
  void explain(const Failure& failure) {
    if (failure.kind == FailureKind::FileLocked)
      sayAbout(words_.typed[1], "cannot lock for writing: another run is writing it");
  }

  // A diagnostic line about a file, unless the diagnostics write into that
  // very file (2>>D.ATR): the line would land among its bytes. Diagnostics
  // whose file cannot be asked about are no reason to keep the line back.
  void sayAbout(const std::string& name, std::string_view message) {
    const int fd = diagnostics_.descriptor();
    bool same = false;
    if (fd >= 0 && files_.isSameFile(fd, name.c_str(), &same) == 0 && same) return;
    diagnostics_.aboutFile(name, message);
  }

  int fatal(const Failure& failure) {
    return fatalReport(failure, console_, terminal_, [this] { closeQuietly(); });
  }

  Console& console_;
  Terminal& terminal_;
  FileApi& files_;
  const TerminationSignals& signals_;
  Diagnostics& diagnostics_;
  CommandWords words_;
  SourceFile source_;
  OrbitRecordFile destination_;
  OrbitRecord record_{};
  LineValues values_{};
  RouteState route_ = RouteState::NoneArmed;
};

}  // namespace

int runConversion(std::string_view commandTail, Console& console, Terminal& terminal,
                  FileApi& files, const TerminationSignals& signals, Diagnostics& diagnostics) {
  Run run(console, terminal, files, signals, diagnostics);
  return run.execute(commandTail);
}

namespace {

// Heap for what the run allocates (the command tail and its words, all
// before the destination is opened) and for the failures it raises: a
// raised failure takes a little heap, and where not even that can be had
// the C++ runtime would end the process (terminate, status 134) instead.
// Tried with malloc, which fails without raising.
bool heapHasRoom() noexcept {
  constexpr std::size_t kHeapRoom = 64 * 1024;
  void* probe = std::malloc(kHeapRoom);
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

int fatalWithoutFiles(FailureKind kind, Console& console, Terminal& terminal) {
  return fatalReport(failureAtCaller(kind), console, terminal, [] {});
}

}  // namespace

int runOrbitrax(int argc, char** argv) {
  // A command tail of exactly --help or --version (argv[1] alone: the tail
  // is argv[1..] joined with blanks) is answered before anything else, with
  // every signal as the caller gave it: as with any Unix tool,
  // `orbitrax --help | head -n 1` ends quietly.
  if (argc == 2) {
    if (const InfoRequest request = infoRequestOf(argv[1]); request != InfoRequest::None)
      return answerInfoRequest(request, STDOUT_FILENO, STDERR_FILENO);
  }
  installTerminationHandlers();
  PosixConsole console(STDOUT_FILENO);
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  PosixFileApi files;
  const ProcessTerminationSignals signals;
  PosixDiagnostics diagnostics(STDERR_FILENO);
  int status = kExitFailure;
  if (!heapHasRoom()) {
    status = fatalWithoutFiles(FailureKind::OutOfMemory, console, terminal);
  } else {
    std::string tail;
    bool joined = true;
    try {
      tail = joinArguments(argc, argv);
    } catch (const std::bad_alloc&) {
      joined = false;
    }
    status = joined ? runConversion(tail, console, terminal, files, signals, diagnostics)
                    : fatalWithoutFiles(FailureKind::OutOfMemory, console, terminal);
  }
  if (const int signal = signals.caught(); signal != 0) endProcessBySignal(signal);
  return status;
}

}  // namespace orbitrax
