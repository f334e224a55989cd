#include "driver/run.hpp"

#include <algorithm>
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
#include "driver/run_words.hpp"
#include "findings/list_findings.hpp"
#include "lines/byte_order_mark.hpp"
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

// The failure routes: where a failure goes, as the run moves on. None is
// armed through the command tail, the banner and the name tests;
// Route::SourceOpenRoute while the source is opened, and
// Route::ReadWriteRoute from the opening of the destination to the end.
// While a route's own steps run, and inside endRun, a failure takes no
// route: it ends the run with the fatal report, as it does before any
// route is armed.
enum class Route : std::uint8_t { None, SourceOpenRoute, ReadWriteRoute };

// Whether the diagnostics' descriptor is one of the run's two files. Once a
// file has been opened it is known by identity, and stays known after the
// file is closed: neither the identity of an open file nor the descriptor
// changes during a run. Until then the file's name is asked each time.
enum class DiagnosticsInto : std::uint8_t { AskTheName, ThisFile, NotThisFile };

// The source's read buffer. Static, so that the run needs no memory for it
// once it has started: a run that failed to get it after the destination
// was cut would lose the older destination. One run at a time per process.
alignas(64) std::uint8_t gSourceChunk[LineReader::kDefaultChunkSize];
// The kept bytes of a line the reader copies, outside the reader (a line
// that lies in the chunk is a view of gSourceChunk instead, static too): a
// failure route names the line after the steps, and the reader with them,
// are gone.
char gKeptLine[LineReader::kKeptBytes];

class Run final : private OpenedFileCheck {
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
    if (words.wordCount >= 1 && consoleWritesInto(words.typed[0])) return refuseConsoleIntoTheSource();
    for (auto line : messages::kBanner) console_.printLine(line);

    if (words.wordCount == 1) {
      console_.printLine(messages::kOneName);
      sayMissingDestination(words.typed[0]);
      return printUsageAndEnd();
    }
    if (words.wordCount == 0) {
      console_.printLine(messages::kNoNames);
      say(kMissingNames);
      return printUsageAndEnd();
    }
    // The name tests look at the capitalised words, the source's first: when
    // both are bad only its message is printed.
    if (!sourceNameAcceptable(words.capitalised[0])) {
      console_.printLine(messages::kBadSourceName);
      console_.printLine("");
      DiagnosticLine message;
      explainSourceName(words.typed[0], message.text());
      sayAbout(words.typed[0], message.text().view());
      return printUsageAndEnd();
    }
    if (!destinationNameAcceptable(words.capitalised[1])) {
      console_.printLine(messages::kBadDestinationName);
      console_.printLine("");
      DiagnosticLine message;
      explainDestinationName(words.typed[1], words.capitalised[1], message.text());
      sayAbout(words.typed[1], message.text().view());
      return printUsageAndEnd();
    }

    // The file system gets the names as typed.
    stage_ = Stage::SourceOpen;
    armedRoute_ = Route::SourceOpenRoute;
    source_.open(words.typed[0]);
    diagnosticsIntoSource_ = diagnosticsInto(source_.descriptor());
    // The name tested before the banner may name another file by now.
    if (console_.descriptor() >= 0 && sameFile(console_.descriptor(), source_.descriptor())) {
      source_.closeIgnoringErrors();
      return refuseConsoleIntoTheSource();
    }
    ByteOrderMarkSkipper sourceBytes(source_);
    LineReader reader(sourceBytes, gSourceChunk, gKeptLine);
    // Nothing the run needs from here to its end takes memory.
    armedRoute_ = Route::ReadWriteRoute;
    stage_ = Stage::DestinationCheck;
    refuseDestinationInUse(words.typed[1]);
    if (signals_.caught() != 0) return terminated();  // the destination stays as it is
    stage_ = Stage::DestinationOpen;
    destination_.openRecordFile(words.typed[1], words.capitalised[1], this);

    // One record per line that has any byte at all; an empty line takes no
    // record number. Lines are counted as read, empty ones too.
    stage_ = Stage::Lines;
    // The first read tells whether the list begins with a byte-order mark.
    reader.sourceAtEnd();
    if (sourceBytes.skipped()) warn(1, 1, findings::kByteOrderMarkWarning);
    while (!reader.sourceAtEnd()) {
      line_ = reader.readSourceLine();
      ++linesRead_;
      if (reader.lastLineLength() == 0) continue;
      convertLine(line_, record_, values_);
      destination_.writeNextRecord(record_);
      if (signals_.caught() != 0) return terminated();
      if (!values_.plainFields) [[unlikely]]
        warnAboutIgnoredText();
    }
    sayWarningsNotShown();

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

  // Nothing is printed after the refusal (the console's file is the source)
  // and nothing is opened any more.
  int refuseConsoleIntoTheSource() noexcept {
    sayAbout(words_.typed[0], kConsoleIntoTheSource);
    return kExitFailure;
  }

  // Opening the destination cuts it to length 0: were it the source itself,
  // the source would be lost before a byte of it was read. Were it the file
  // the console writes to (orbitrax SKY.TXT SKY.ATR > SKY.ATR), the console
  // text would land among its records. Tested here by the name, before
  // anything is opened for writing, and again on the file opened (refuses).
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

  // Whether two descriptors are open on one file; a question that fails
  // says no.
  bool sameFile(int fdA, int fdB) noexcept {
    bool same = false;
    return files_.sameFile(fdA, fdB, &same) == 0 && same;
  }

  // openRecordFile's question about the file it has just opened, before the
  // lock and the cut: the test of refuseDestinationInUse again, on the file
  // itself, so that no rename between the name's test and its opening can
  // make the source, or the console's file, the file that is cut.
  bool refuses(int destination) noexcept override {
    diagnosticsIntoDestination_ = diagnosticsInto(destination);
    bool same = false;
    if (files_.sameFile(destination, source_.descriptor(), &same) < 0) {
      destinationInUse_ = DestinationInUse::Unknown;
      destinationQuestionErrno_ = errno;
      return true;
    }
    if (same) {
      destinationInUse_ = DestinationInUse::IsTheSource;
      return true;
    }
    const int console = console_.descriptor();
    if (console >= 0 && sameFile(destination, console)) {
      destinationInUse_ = DestinationInUse::IsStandardOutput;
      return true;
    }
    return false;
  }

  int printUsageAndEnd() {
    for (auto line : messages::kUsage) console_.printLine(line);
    return endRun(kExitUsage);
  }

  // Closes what is still open; a failure in here goes to the fatal report.
  int endRun(int status) {
    routeInUse_ = true;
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
      if (!routeInUse_) {
        switch (armedRoute_) {
          case Route::SourceOpenRoute: return sourceOpenRoute(failure);
          case Route::ReadWriteRoute: return readWriteRoute(failure);
          case Route::None: break;
        }
      }
      return fatal(failure);
    });
  }

  // Its message and an empty line, then the usage text, which runs with the
  // route armed and not in use: a failure in it takes the route again.
  int sourceOpenRoute(const Failure& failure) {
    routeInUse_ = true;
    explain(failure);
    console_.printLine(messages::kSourceNotOpened);
    console_.printLine("");
    routeInUse_ = false;
    return printUsageAndEnd();
  }

  // Its one message; the route stays in use to the end.
  int readWriteRoute(const Failure& failure) {
    routeInUse_ = true;
    explain(failure);
    console_.printLine(messages::kReadWriteFailure);
    return endRun(kExitFailure);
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
  // which file, line or field, and the system's reason (run_words.hpp).
  // Built on the stack; at most one line a run.
  void explain(const Failure& failure) noexcept {
    sayWarningsNotShown();
    const FailureScene scene{
        .stage = stage_,
        .words = words_,
        .destinationInUse = destinationInUse_,
        .destinationQuestionErrno = destinationQuestionErrno_,
        .linesRead = linesRead_,
        .recordsWritten = destination_.nextRecordNumber() - 1,
        .line = line_,
        .values = values_,
        .record = record_,
    };
    DiagnosticLine message;
    const Subject subject = explainFailure(failure, scene, message.text());
    const std::string_view words = message.text().view();
    switch (subject.of) {
      case Subject::Of::Run: return say(words);
      case Subject::Of::Source: return sayAbout(words_.typed[0], words);
      case Subject::Of::Destination: return sayAbout(words_.typed[1], words);
      case Subject::Of::SourceLine: return sayAtLine(subject.column, words);
    }
  }

  // Every line on standard error is kept back when standard error writes
  // into the source or the destination (2>>S.TXT, 2>D.ATR), whatever the
  // line is about: it would land among the source's lines or the
  // destination's records. Diagnostics whose file cannot be asked about are
  // no reason to keep a line back.
  void say(std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    if (diagnosticsWriteIntoARunFile()) return;
    diagnostics_.say(message);
  }

  void sayMissingDestination(const std::string& source) noexcept {
    DiagnosticLine message;
    explainMissingDestination(source, message.text());
    say(message.text().view());
  }

  // A diagnostic line about a file.
  void sayAbout(const std::string& name, std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    if (diagnosticsWriteIntoARunFile()) return;
    diagnostics_.aboutFile(name, message);
  }

  // The line of the source being converted, at a column of it.
  void sayAtLine(std::size_t column, std::string_view message) noexcept {
    if (said_) return;
    said_ = true;
    if (diagnosticsWriteIntoARunFile()) return;
    diagnostics_.aboutPlace(words_.typed[0], linesRead_, column, message);
  }

  // A warning about the source at line:column, beside the one line a run
  // may say about a failure: the first kShownWarnings are said, the rest
  // counted for one line after the lines (sayWarningsNotShown). Like every
  // line, none goes into the source or the destination.
  void warn(std::uint64_t line, std::uint64_t column, std::string_view words) noexcept {
    if (warnings_++ >= kShownWarnings || diagnosticsWriteIntoARunFile()) return;
    DiagnosticLine message;
    message.append("warning: ").append(words);
    diagnostics_.aboutPlace(words_.typed[0], line, column, message.text().view());
  }

  // The warnings about text the parse ignores in the line just converted,
  // one whose fields were not all plain numbers: out of line, as such a
  // line is rare.
  [[gnu::noinline, gnu::cold]] void warnAboutIgnoredText() {
    class Said final : public findings::WarningSink {
     public:
      explicit Said(Run& run) : run_(run) {}
      void warn(std::uint64_t column, std::string_view words) override {
        run_.warn(run_.linesRead_, column, words);
      }

     private:
      Run& run_;
    } said(*this);
    findings::ignoredTextWarnings(line_, said);
  }

  // The line that counts the warnings not said, once, when there are any.
  void sayWarningsNotShown() noexcept {
    if (warnings_ <= kShownWarnings || notShownSaid_) return;
    notShownSaid_ = true;
    if (diagnosticsWriteIntoARunFile()) return;
    DiagnosticLine message;
    explainWarningsNotShown(warnings_ - kShownWarnings, message.text());
    diagnostics_.aboutFile(words_.typed[0], message.text().view());
  }

  // What a file just opened as fd tells of the diagnostics' descriptor.
  DiagnosticsInto diagnosticsInto(int fd) noexcept {
    const int diagnostics = diagnostics_.descriptor();
    return diagnostics >= 0 && sameFile(diagnostics, fd) ? DiagnosticsInto::ThisFile : DiagnosticsInto::NotThisFile;
  }

  bool diagnosticsWriteIntoARunFile() noexcept {
    return diagnosticsWriteInto(diagnosticsIntoSource_, 0) || diagnosticsWriteInto(diagnosticsIntoDestination_, 1);
  }

  // For the file of the command tail's word `word`, known or asked by name.
  bool diagnosticsWriteInto(DiagnosticsInto known, std::size_t word) noexcept {
    if (known != DiagnosticsInto::AskTheName) return known == DiagnosticsInto::ThisFile;
    const int fd = diagnostics_.descriptor();
    bool same = false;
    return fd >= 0 && words_.wordCount > word && files_.isSameFile(fd, words_.typed[word].c_str(), &same) == 0 &&
           same;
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
  Route armedRoute_ = Route::None;
  bool routeInUse_ = false;  // a route's own steps, or endRun, are running
  Stage stage_ = Stage::Words;
  DestinationInUse destinationInUse_ = DestinationInUse::No;
  int destinationQuestionErrno_ = 0;  // with DestinationInUse::Unknown
  DiagnosticsInto diagnosticsIntoSource_ = DiagnosticsInto::AskTheName;
  DiagnosticsInto diagnosticsIntoDestination_ = DiagnosticsInto::AskTheName;
  std::uint64_t linesRead_ = 0;  // lines read so far, empty ones included
  std::string_view line_;        // the last of them, in gSourceChunk or gKeptLine until the next read
  bool said_ = false;            // a line went to the diagnostics (or was due)
  std::uint64_t warnings_ = 0;   // warnings about the source so far, said or not
  bool notShownSaid_ = false;    // the line counting the rest went (or was due)
};

}  // namespace

int runConversion(std::string_view commandTail, Console& console, Terminal& terminal,
                  FileApi& files, const TerminationSignals& signals, Diagnostics& diagnostics) {
  Run run(console, terminal, files, signals, diagnostics);
  return run.execute(commandTail);
}

// A raised failure takes a little heap, and where not even that can be had
// the C++ runtime would end the process (terminate, status 134). Tried with
// malloc, which fails without raising.
bool heapHasRoom() noexcept {
  constexpr std::size_t kHeapRoom = 64 * 1024;
  void* probe = std::malloc(kHeapRoom);
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

namespace {

// Whether fd writes into the file that one of the first `words` words of
// the command tail names, the tail being argv[1..] joined with blanks and
// split as the run splits it (a word never spans two arguments; a CR ends
// the tail). Takes no heap: for a run that has none.
bool writesIntoANamedFile(int fd, int words, int argc, const char* const* argv, FileApi& files) noexcept {
  if (fd < 0) return false;
  char name[4096];
  int found = 0;
  for (int i = 1; i < argc && found < words; ++i) {
    const std::string_view argument(argv[i]);
    const std::size_t end = std::min(argument.find('\r'), argument.size());
    std::size_t at = 0;
    while (found < words) {
      at = argument.find_first_not_of(" \t", at);
      if (at >= end) break;
      const std::size_t length = std::min(argument.find_first_of(" \t", at), end) - at;
      ++found;
      bool same = false;
      if (length < sizeof name) {
        argument.copy(name, length, at);
        name[length] = '\0';
        if (files.isSameFile(fd, name, &same) == 0 && same) return true;
      }
      at += length;
    }
    if (end < argument.size()) break;
  }
  return false;
}

}  // namespace

// Its words are not known, so the files they name are asked about here. A
// console that writes into the source gets nothing, as in a run.
int fatalWithoutFiles(FailureKind kind, int argc, const char* const* argv, Console& console, Terminal& terminal,
                      FileApi& files, Diagnostics& diagnostics) {
  if (!writesIntoANamedFile(diagnostics.descriptor(), 2, argc, argv, files)) diagnostics.say("memory exhausted");
  if (writesIntoANamedFile(console.descriptor(), 1, argc, argv, files)) return kExitFailure;
  return fatalReport(failureAtCaller(kind), console, terminal, [] {});
}

}  // namespace orbitrax
