#include "driver/run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <optional>
#include <string>

#include "common/failure.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "driver/byte_source.hpp"
#include "driver/command_tail.hpp"
#include "driver/fatal_report.hpp"
#include "driver/line_reader.hpp"
#include "recordfile/orbit_record.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax {
namespace {

constexpr std::string_view kBanner3 =
    "Converte archivi ASTEROIDI formato testo SkyMap in xxxxx.atr per Nivora";
constexpr std::string_view kNoNames = "Mancano i due nomi dei file di ingresso e di uscita!";
constexpr std::string_view kOneName = "Manca un argomento!";
constexpr std::string_view kBadSource = "Nome file origine > 8 caratteri!";
constexpr std::string_view kBadDestination = "Nome file destinazione errato o > 8 caratteri!";
constexpr std::string_view kSourceNotOpened = "Nome file di origine (testo ASCII) errato o mancante";
constexpr std::string_view kReadWriteFailure = "Errore in lettura o scrittura di un file";
constexpr std::string_view kUsage[] = {
    "Utilizzare ORBITRAX con la seguente sintassi:", "",
    "VUZUDIV NomeFileOrigine.xxx NomeFileDestinazione.atr", "Esempio:",
    "ORBITRAX SkyMap.txt SkyMap.atr"};
constexpr std::string_view kClosing = "Importazione ultimata in ";

enum class Route { None, SourceOpenRoute, ReadWriteRoute };

// Anything thrown that is not a Failure still ends the run as one.
Failure asFailure(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return Failure{FailureKind::OutOfMemory, nullptr};
  } catch (...) {
    return Failure{FailureKind::InternalError, nullptr};
  }
}

class Run {
 public:
  Run(Console& console, Terminal& terminal, FileApi& files)
      : console_(console), terminal_(terminal), files_(files), destination_(files) {}

  int execute(std::string_view commandTail) {
    try {
      return sequence(commandTail);
    } catch (...) {
      return dispatch(asFailure(std::current_exception()));
    }
  }

 private:
  int sequence(std::string_view commandTail) {
    // 1. Prepare and split.
    const CommandWords words = wordsFromCommandTail(commandTail);
    // 2. Banner.
    console_.printLine("");
    console_.printLine("");
    console_.printLine(kBanner3);
    console_.printLine("");
    // 3. Word count.
    if (words.wordCount == 1) {
      console_.printLine(kOneName);
      return printUsageAndEnd();
    }
    if (words.wordCount == 0) {
      console_.printLine(kNoNames);
      return printUsageAndEnd();
    }
    // 4, 5. Name tests on the capitalised words.
    if (!sourceNameAcceptable(words.capitalised[0])) {
      console_.printLine(kBadSource);
      console_.printLine("");
      return printUsageAndEnd();
    }
    if (!destinationNameAcceptable(words.capitalised[1])) {
      console_.printLine(kBadDestination);
      console_.printLine("");
      return printUsageAndEnd();
    }
    // 6. The source, as typed.
    armedRoute_ = Route::SourceOpenRoute;
    openSource(words.typed[0]);
    // 7.
    armedRoute_ = Route::ReadWriteRoute;
    refuseDestinationInUse(words.typed[1]);
    destination_.openRecordFile(words.typed[1], words.capitalised[1]);
    // 8. The loop.
    FdByteSource bytes(files_, sourceFd_);
    LineReader reader(bytes);
    while (!reader.sourceAtEnd()) {
      const std::string_view line = reader.readSourceLine();
      if (reader.lastLineLength() == 0) continue;
      convertLine(line, record_, values_);
      destination_.writeNextRecord(record_);
    }
    // 9. Close both files.
    closeSource();
    destination_.closeRecordFile();
    // 10. Closing message.
    console_.printLine("");
    console_.printLine("");
    console_.printText(kClosing);
    console_.printLine(words.capitalised[1]);
    // 11.
    return endRun(kExitNormal);
  }

  void openSource(const std::string& path) {
    const int fd = files_.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) raiseFailure(failureKindFromErrno(errno));
    bool directory = false;
    if (files_.isDirectory(fd, &directory) < 0 || directory) {
      const int e = directory ? EISDIR : errno;
      files_.close(fd);
      raiseFailure(failureKindFromErrno(e));
    }
    sourceFd_ = fd;
  }

  // Opening the destination cuts it to length 0: were it the source itself,
  // the source would be lost before a byte of it was read. Were it the file
  // standard output writes to (orbitrax SKY.TXT SKY.ATR > SKY.ATR), the
  // console text would land among its records. A standard output that
  // cannot be asked is no reason to refuse: the console reports its own
  // failures.
  void refuseDestinationInUse(const std::string& destinationPath) {
    bool same = false;
    if (files_.isSameFile(sourceFd_, destinationPath.c_str(), &same) < 0) raiseFailure(failureKindFromErrno(errno));
    if (same) raiseFailure(FailureKind::AccessDenied);
    bool console = false;
    if (files_.isSameFile(STDOUT_FILENO, destinationPath.c_str(), &console) == 0 && console)
      raiseFailure(FailureKind::AccessDenied);
  }

  void closeSource() {
    const int fd = sourceFd_;
    sourceFd_ = -1;
    if (files_.close(fd) < 0) raiseFailure(failureKindFromErrno(errno));
  }

  int printUsageAndEnd() {
    for (auto line : kUsage) console_.printLine(line);
    return endRun(kExitUsage);
  }

  // Closes what is still open; a failure in here goes to the fatal report.
  int endRun(int status) {
    inEndRun_ = true;
    if (sourceFd_ >= 0) closeSource();
    if (destination_.isOpen()) destination_.closeRecordFile();
    return status;
  }

  int dispatch(const Failure& failure) {
    if (armedRoute_ == Route::None || routeStepsRunning_ || inEndRun_) return fatal(failure);
    routeStepsRunning_ = true;
    try {
      if (armedRoute_ == Route::SourceOpenRoute) {
        console_.printLine(kSourceNotOpened);
        console_.printLine("");
        routeStepsRunning_ = false;  // the usage text runs with the route armed, not in use
        return printUsageAndEnd();
      }
      console_.printLine(kReadWriteFailure);
      return endRun(kExitFailure);  // ReadWriteRoute stays in use to the end
    } catch (...) {
      return dispatch(asFailure(std::current_exception()));
    }
  }

  int fatal(const Failure& failure) {
    return fatalReport(failure, console_, terminal_, [this] {
      if (sourceFd_ >= 0) {
        files_.close(sourceFd_);
        sourceFd_ = -1;
      }
      if (destination_.isOpen()) {
        try {
          destination_.closeRecordFile();
        } catch (...) {
        }
      }
    });
  }

  Console& console_;
  Terminal& terminal_;
  FileApi& files_;
  OrbitRecordFile destination_;
  int sourceFd_ = -1;
  OrbitRecord record_{};
  LineValues values_{};
  Route armedRoute_ = Route::None;
  bool routeStepsRunning_ = false;
  bool inEndRun_ = false;
};

}  // namespace

int runConversion(std::string_view commandTail, Console& console, Terminal& terminal,
                  FileApi& files) {
  Run run(console, terminal, files);
  return run.execute(commandTail);
}

int runOrbitrax(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a broken stdout is a raised failure, not a kill
  std::string tail;
  try {
    tail = joinArguments(argc, argv);
  } catch (...) {
    tail.clear();  // cannot happen short of memory exhaustion
  }
  FdConsole console(1);
  PosixTerminal terminal(0, 1);
  PosixFileApi files;
  return runConversion(tail, console, terminal, files);
}

}  // namespace orbitrax
