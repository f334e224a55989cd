// Fuzz target: the whole run sequence on an arbitrary source, with one fault
// injected at a point the input chooses, on the file-system and console
// fakes of the tests.
//
// Input: 4 bytes of fault script, then the source's bytes.
//   byte 0  the fault: none, a read error, a failing write, a short write, a
//           failing close, a failing truncation at opening, a failing open
//           of the destination, a console write that fails, a terminating
//           signal
//   byte 1  at which call of that kind (0 = the first; for the signal, the
//           file-system call of any kind during which it comes)
//   byte 2  bytes a short write accepts (0 to 100)
//   byte 3  bytes a read delivers at most (0 = as many as asked)
//
// Properties checked on every input:
// - the exit status is 0, 1 or 2, and the console shows exactly one of the
//   run's endings (when the console itself is not the fault);
// - no descriptor is left open;
// - after a terminating signal the run ends with exit status 1 and prints
//   nothing more (the fakes behave as the real adapters do then: a read or
//   a console write fails with EINTR);
// - the destination is never damaged: it is either unchanged (the run ended
//   before it was cut) or holds exactly the first m records that the line
//   reader and the line conversion give for the source, whole and in order;
//   with exit status 0, all of them.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "driver/run.hpp"
#include "lines/byte_order_mark.hpp"
#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "recordfile/orbit_record.hpp"
#include "support/console_texts.hpp"
#include "support/fake_byte_source.hpp"
#include "support/fake_console.hpp"
#include "support/fake_file_api.hpp"
#include "support/fake_termination_signals.hpp"

namespace {

using orbitrax::support::FakeConsole;
using orbitrax::support::FakeFileApi;
using orbitrax::support::FakeTerminal;
using orbitrax::support::FakeTerminationSignals;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_run: %s\n", what);
  std::abort();
}

enum class Fault : std::uint8_t {
  None,
  ReadError,
  WriteError,
  ShortWrite,
  CloseError,
  TruncateError,
  DestinationOpenError,
  ConsoleError,
  TerminationSignal,
  Count
};

class ScriptedFiles final : public FakeFileApi {
 public:
  Fault fault = Fault::None;
  unsigned at = 0;             // which call of the fault's kind fails
  std::size_t shortBytes = 0;  // what a short write accepts
  std::size_t readLimit = 0;   // bytes a read delivers at most (0: no limit)
  FakeTerminationSignals signals;
  const FakeConsole* console = nullptr;
  std::size_t printedBeforeSignal = 0;  // console bytes when the signal came

  int open(const char* path, int flags, mode_t mode) override {
    signalDuringCall();
    if (fault == Fault::DestinationOpenError && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EMFILE;
      return -1;
    }
    return FakeFileApi::open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    signalDuringCall();
    if (signals.signal != 0) {
      errno = EINTR;
      return -1;
    }
    if (fault == Fault::ReadError && reads_++ == at) {
      errno = EIO;
      return -1;
    }
    if (readLimit != 0 && count > readLimit) count = readLimit;
    return FakeFileApi::read(fd, buffer, count);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    signalDuringCall();
    const bool now = (fault == Fault::WriteError || fault == Fault::ShortWrite) && writes_++ == at;
    if (now && fault == Fault::WriteError) {
      errno = ENOSPC;
      return -1;
    }
    if (now) count = shortBytes;
    return FakeFileApi::pwrite(fd, buffer, count, offset);
  }
  int ftruncate(int fd, off_t length) override {
    signalDuringCall();
    if (fault == Fault::TruncateError && truncates_++ == at) {
      errno = EIO;
      return -1;
    }
    return FakeFileApi::ftruncate(fd, length);
  }
  int close(int fd) override {
    signalDuringCall();
    const int r = FakeFileApi::close(fd);
    if (fault == Fault::CloseError && closes_++ == at) {
      errno = EIO;
      return -1;
    }
    return r;
  }

 private:
  void signalDuringCall() {
    if (fault == Fault::TerminationSignal && calls_++ == at) {
      signals.signal = SIGTERM;
      if (console != nullptr) printedBeforeSignal = console->text().size();
    }
  }

  unsigned reads_ = 0, writes_ = 0, truncates_ = 0, closes_ = 0, calls_ = 0;
};

// The records the source gives, up to its first line that cannot be
// converted; `complete` is false when there is such a line.
struct Reference {
  std::vector<std::string> records;
  bool complete = true;
};

Reference referenceFor(std::string_view source) {
  Reference ref;
  orbitrax::support::FakeByteSource bytes(std::string(source), source.size() + 1);
  orbitrax::ByteOrderMarkSkipper skipped(bytes);  // as the run skips a mark
  orbitrax::LineReader reader(skipped);
  orbitrax::OrbitRecord record{};
  orbitrax::LineValues values{};
  while (!reader.sourceAtEnd()) {
    const std::string_view line = reader.readSourceLine();
    if (reader.lastLineLength() == 0) continue;
    try {
      orbitrax::convertLine(line, record, values);
    } catch (const orbitrax::Failure&) {
      ref.complete = false;
      break;
    }
    orbitrax::EncodedRecord encoded;
    orbitrax::encodeRecord(record, encoded);
    ref.records.emplace_back(encoded.begin(), encoded.end());
  }
  return ref;
}

using orbitrax::support::console::kBanner;
const std::string kClosing = orbitrax::support::console::closingText("SKY.ATR");
const std::string& kReadWrite = orbitrax::support::console::kReadWriteFailure;

// An older destination, so that "unchanged" and "cut" can be told apart.
const std::string kPrior(2 * 101 + 50, '\xEE');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  ScriptedFiles fs;
  fs.fault = static_cast<Fault>(data[0] % static_cast<unsigned>(Fault::Count));
  fs.at = data[1];
  fs.shortBytes = data[2] % orbitrax::kOrbitRecordSize;
  fs.readLimit = data[3];
  const std::string_view source(reinterpret_cast<const char*>(data) + 4, size - 4);
  fs.files["sky.txt"].bytes = std::string(source);
  fs.files["sky.atr"].bytes = kPrior;

  FakeConsole console;
  fs.console = &console;
  if (fs.fault == Fault::ConsoleError) console.failFrom(data[1] % 8);
  // Once a terminating signal has come every console write fails, as the
  // real console's does.
  if (fs.fault == Fault::TerminationSignal)
    console.failWhen = [&fs](std::string_view, std::size_t) { return fs.signals.signal != 0; };
  FakeTerminal terminal;
  const int status = orbitrax::runConversion("sky.txt sky.atr", console, terminal, fs, fs.signals);

  if (status != 0 && status != 1) fail("exit status is neither 0 nor 1");
  if (fs.openCount() != 0) fail("a descriptor is left open");
  if (fs.signals.signal != 0) {
    if (status != 1) fail("a run that a signal ended gives an exit status other than 1");
    if (console.text().size() != fs.printedBeforeSignal) fail("something printed after the signal");
    if (!terminal.calls.empty()) fail("a fatal report after the signal");
  } else if (fs.fault != Fault::ConsoleError) {
    const std::string text = console.text();
    if (status == 0 && text != kBanner + kClosing) fail("exit 0 without the closing message alone");
    // Exit 1 is the read/write route's one message; a close failing in the
    // end of that route adds the fatal report after it.
    if (status == 1 && text.rfind(kBanner + kReadWrite, 0) != 0) fail("exit 1 without the read/write failure message");
    if (status == 1 && text.size() > kBanner.size() + kReadWrite.size() && fs.fault != Fault::CloseError)
      fail("more than the read/write failure message");
  }

  const std::string& destination = fs.files["sky.atr"].bytes;
  if (destination == kPrior) {
    if (status == 0) fail("normal completion left the older destination");
    return 0;
  }
  if (destination.size() % orbitrax::kOrbitRecordSize != 0) fail("destination ends in a partial record");
  const Reference ref = referenceFor(source);
  const std::size_t m = destination.size() / orbitrax::kOrbitRecordSize;
  if (m > ref.records.size()) fail("more records than the source gives");
  for (std::size_t i = 0; i < m; ++i)
    if (std::string_view(destination).substr(i * orbitrax::kOrbitRecordSize, orbitrax::kOrbitRecordSize) !=
        ref.records[i])
      fail("a record differs from the conversion of its line");
  if (status == 0 && (m != ref.records.size() || !ref.complete)) fail("normal completion with records missing");
  if ((fs.fault == Fault::None || (fs.fault == Fault::TerminationSignal && fs.signals.signal == 0)) &&
      status != (ref.complete ? 0 : 1))
    fail("wrong ending without an injected fault");
  return 0;
}
