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
#include "conversion/line_failure.hpp"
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

// Which part of the run is going on, for the line on standard error that
// says what failed; set at each part's start (never per line: within the
// lines, the failure's own FileOperation tells reading from writing).
enum class Stage : std::uint8_t {
  Words,              // the command tail, banner, name tests
  SourceOpen,
  DestinationCheck,   // is the destination the source, or standard output's file?
  DestinationOpen,
  Lines,
  SourceClose,
  DestinationClose,
  ClosingMessage,
};

// Why the destination check refused the destination.
enum class DestinationInUse : std::uint8_t { No, IsTheSource, IsStandardOutput };

// The source's read buffer. Static, so that the run needs no memory for it
// once it has started: a run that failed to get it after the destination
// was cut would lose the older destination. One run at a time per process.
alignas(64) std::uint8_t gSourceChunk[LineReader::kDefaultChunkSize];
// The kept bytes of a line the reader copies, outside the reader (a line
// that lies in the chunk is a view of gSourceChunk instead, static too): a
// failure route names the line after the steps, and the reader with them,
// are gone.
char gKeptLine[LineReader::kKeptBytes];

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
      sayMissingDestination(words.typed[0]);
      return printUsageAndEnd();
    }
    if (words.wordCount == 0) {
      console_.printLine(messages::kNoNames);
      say("missing the source and destination names");
      return printUsageAndEnd();
    }
    // The name tests look at the capitalised words, the source's first: when
    // both are bad only its message is printed.
    if (!sourceNameAcceptable(words.capitalised[0])) {
      console_.printLine(messages::kBadSourceName);
      console_.printLine("");
      sayAbout(words.typed[0], "the source name's stem is longer than 8 bytes");
      return printUsageAndEnd();
    }
    if (!destinationNameAcceptable(words.capitalised[1])) {
      console_.printLine(messages::kBadDestinationName);
      console_.printLine("");
      sayAbout(words.typed[1], words.capitalised[1].ends_with(".ATR")
                                   ? "the destination name is longer than 12 bytes"
                                   : "the destination name does not end in .ATR");
      return printUsageAndEnd();
    }

    // The file system gets the names as typed.
    stage_ = Stage::SourceOpen;
    route_ = RouteState::SourceOpenArmed;
    source_.open(words.typed[0]);
    LineReader reader(source_, gSourceChunk, gKeptLine);
    // Nothing the run needs from here to its end takes memory.
    route_ = RouteState::ReadWriteArmed;
    stage_ = Stage::DestinationCheck;
    refuseDestinationInUse(words.typed[1]);
    if (signals_.caught() != 0) return terminated();  // the destination stays as it is
    stage_ = Stage::DestinationOpen;
    destination_.openRecordFile(words.typed[1], words.capitalised[1]);

    // One record per line that has any byte at all; an empty line takes no
    // record number. Lines are counted as read, empty ones too.
    stage_ = Stage::Lines;
    while (!reader.sourceAtEnd()) {
      line_ = reader.readSourceLine();
      ++linesRead_;
      if (reader.lastLineLength() == 0) continue;
      convertLine(line_, record_, values_);
      destination_.writeNextRecord(record_);
      if (signals_.caught() != 0) return terminated();
    }

    stage_ = Stage::SourceClose;
    source_.close();
    stage_ = Stage::DestinationClose;
    destination_.closeRecordFile();
    stage_ = Stage::ClosingMessage;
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
      raiseSystemFailure(FileOperation::Stat, errno);
    if (same) {
      destinationInUse_ = DestinationInUse::IsTheSource;
      raiseFailure(FailureKind::AccessDenied);
    }
    if (consoleWritesInto(destinationPath)) {
      destinationInUse_ = DestinationInUse::IsStandardOutput;
      raiseFailure(FailureKind::AccessDenied);
    }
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
    stage_ = Stage::SourceClose;
    if (source_.isOpen()) source_.close();
    stage_ = Stage::DestinationClose;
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
          explain(failure);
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

  // What standard error says beside a route's message: what failed, in
  // which file, line or field, and the system's reason. Built on the stack;
  // at most one line a run.
  void explain(const Failure& failure) noexcept {
    const std::string& source = words_.typed[0];
    const std::string& destination = words_.typed[1];
    DiagnosticLine message;
    TextBuilder& text = message.text();
    switch (stage_) {
      case Stage::SourceOpen:
        return sayAbout(source, withReason(text.append("cannot open for reading"), failure));
      case Stage::DestinationCheck:
        if (destinationInUse_ == DestinationInUse::IsTheSource)
          return sayAbout(destination, "the destination is the source file");
        if (destinationInUse_ == DestinationInUse::IsStandardOutput)
          return sayAbout(destination, "standard output is the destination file");
        return sayAbout(destination, withReason(text.append("cannot stat"), failure));
      case Stage::DestinationOpen:
        return explainDestinationOpen(failure, text);
      case Stage::Lines:
        return explainLines(failure, text);
      case Stage::SourceClose:
        return sayAbout(source, withReason(text.append("cannot close"), failure));
      case Stage::DestinationClose:
        return sayAbout(destination, withReason(text.append("cannot close"), failure));
      case Stage::Words:
      case Stage::ClosingMessage:
        break;
    }
    explainWithoutFile(failure, text);
  }

  void explainDestinationOpen(const Failure& failure, TextBuilder& text) noexcept {
    const std::string& destination = words_.typed[1];
    switch (failure.operation) {
      case FileOperation::Open:
        return sayAbout(destination, withReason(text.append("cannot open for writing"), failure));
      case FileOperation::Lock:
        return sayAbout(destination, "cannot lock for writing: another run is writing it");
      case FileOperation::Truncate:
        return sayAbout(destination, withReason(text.append("cannot truncate to length 0"), failure));
      default:
        break;
    }
    // A name refused before any file call: by the capitalised name, shown
    // in the letters typed (the two have the same length).
    const NameRefusal refusal = findRecordFileNameRefusal(words_.capitalised[1]);
    if (refusal.reason == NameRefusal::Reason::DeviceWord) {
      text.append("the name begins with the device '").appendName(std::string_view(destination).substr(0, 5));
      return sayAbout(destination, text.append("', not a file").view());
    }
    if (refusal.reason == NameRefusal::Reason::RefusedByte) {
      const char c = destination[refusal.position];
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20) {
        text.append("the name holds the control byte ").appendName(std::string_view(&c, 1));
      } else {
        text.append("the name holds '").append(c).append('\'');
        if (c == ':') text.append(" other than as its second byte (after a drive letter)");
      }
      return sayAbout(destination, text.append(", which a file name may not").view());
    }
    sayAbout(destination, withReason(text.append("cannot open for writing"), failure));
  }

  void explainLines(const Failure& failure, TextBuilder& text) noexcept {
    const std::uint64_t records = destination_.nextRecordNumber() - 1;
    switch (failure.operation) {
      case FileOperation::Read:
        text.append("read failed");
        if (linesRead_ > 0) text.append(" after line ").appendDecimal(linesRead_);
        return sayAbout(words_.typed[0], withReason(text, failure));
      case FileOperation::Write:
        if (failure.kind == FailureKind::BadRecordNumber) {
          text.append("cannot write record ").appendDecimal(records + 1).append(": an .atr file holds at most ");
          return sayAbout(words_.typed[1], text.appendDecimal(kMaxRecordCount).append(" records").view());
        }
        if (records > 0) {
          text.append("write failed after record ").appendDecimal(records);
        } else {
          text.append("write failed at record 1");
        }
        if (failure.errorNumber != 0) return sayAbout(words_.typed[1], withReason(text, failure));
        // A short write: the file system took part of the record.
        if (records > 0) {
          text.append(": only part of record ").appendDecimal(records + 1).append(" fit");
        } else {
          text.append(": only part of it fit");
        }
        return sayAbout(words_.typed[1], text.view());
      case FileOperation::None: {
        const std::size_t column = describeLineFailure(line_, values_, record_, failure.kind, text);
        return sayAtLine(column, text.view());
      }
      default:
        break;
    }
    explainWithoutFile(failure, text);
  }

  // A failure of the console, or one of no file at all.
  void explainWithoutFile(const Failure& failure, TextBuilder& text) noexcept {
    if (failure.operation == FileOperation::Write) return say(withReason(text.append("write error"), failure));
    say(failure.kind == FailureKind::OutOfMemory ? "memory exhausted" : "internal error");
  }

  // text, then ": " and the system's reason when the failure has an errno.
  static std::string_view withReason(TextBuilder& text, const Failure& failure) noexcept {
    if (failure.errorNumber != 0) text.append(": ").appendSystemReason(failure.errorNumber);
    return text.view();
  }

  void say(std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    diagnostics_.say(message);
  }

  void sayMissingDestination(const std::string& source) noexcept {
    DiagnosticLine message;
    message.append("missing the destination name after '").text().appendName(source).append('\'');
    say(message.text().view());
  }

  // A diagnostic line about a file, unless the diagnostics write into that
  // very file (2>>D.ATR): the line would land among its bytes. Diagnostics
  // whose file cannot be asked about are no reason to keep the line back.
  void sayAbout(const std::string& name, std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    if (diagnosticsWriteInto(name)) return;
    diagnostics_.aboutFile(name, message);
  }

  // The line of the source being converted, at a column of it.
  void sayAtLine(std::size_t column, std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    const std::string& source = words_.typed[0];
    if (diagnosticsWriteInto(source)) return;
    diagnostics_.aboutPlace(source, linesRead_, column, message);
  }

  bool diagnosticsWriteInto(const std::string& name) noexcept {
    const int fd = diagnostics_.descriptor();
    bool same = false;
    return fd >= 0 && files_.isSameFile(fd, name.c_str(), &same) == 0 && same;
  }

  int fatal(const Failure& failure) {
    explain(failure);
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
  Stage stage_ = Stage::Words;
  DestinationInUse destinationInUse_ = DestinationInUse::No;
  std::uint64_t linesRead_ = 0;  // lines read so far, empty ones included
  std::string_view line_;        // the last of them, in gSourceChunk or gKeptLine until the next read
  bool said_ = false;            // a line went to the diagnostics (or was due)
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

// Only for a run out of memory before it starts.
int fatalWithoutFiles(FailureKind kind, Console& console, Terminal& terminal, Diagnostics& diagnostics) {
  diagnostics.say("memory exhausted");
  return fatalReport(failureAtCaller(kind), console, terminal, [] {});
}

}  // namespace

int runOrbitrax(int argc, char** argv) {
  // A command tail of exactly --help or --version (argv[1] alone: the tail
  // is argv[1..] joined with blanks) is answered before anything else, with
  // every signal as the caller gave it: as with any Unix tool,
  // `orbitrax --help | head -n 1` ends quietly.
  PosixDiagnostics diagnostics(STDERR_FILENO);
  if (argc == 2) {
    if (const InfoRequest request = infoRequestOf(argv[1]); request != InfoRequest::None)
      return answerInfoRequest(request, STDOUT_FILENO, diagnostics);
  }
  installTerminationHandlers();
  PosixConsole console(STDOUT_FILENO);
  PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  PosixFileApi files;
  const ProcessTerminationSignals signals;
  int status = kExitFailure;
  if (!heapHasRoom()) {
    status = fatalWithoutFiles(FailureKind::OutOfMemory, console, terminal, diagnostics);
  } else {
    std::string tail;
    bool joined = true;
    try {
      tail = joinArguments(argc, argv);
    } catch (const std::bad_alloc&) {
      joined = false;
    }
    status = joined ? runConversion(tail, console, terminal, files, signals, diagnostics)
                    : fatalWithoutFiles(FailureKind::OutOfMemory, console, terminal, diagnostics);
  }
  if (const int signal = signals.caught(); signal != 0) endProcessBySignal(signal);
  return status;
}

}  // namespace orbitrax
