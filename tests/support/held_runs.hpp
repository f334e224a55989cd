// A converter held at a known point of its run while a test acts on it
// (sends a signal, lowers a limit, starts a second run), and the FIFO
// helpers that hold it there.
//
//   support::FifoFedRun run(dir, "SKY.TXT", "SKY.ATR", firstLines);
//   ASSERT_TRUE(run.firstRecordsWritten());   // now waiting for its source
//   ::kill(run.pid(), SIGTERM);
//   const auto r = run.finish(restLines);
//
//   support::HeldRun held(dir, {"SKY.TXT", "SKY.ATR"});
//   ASSERT_TRUE(held.held());                 // now waiting to print its banner
//   const auto& r = held.release();
//
// The converter's signals are at their default actions, as with
// runConverter. Failures of the helpers themselves throw std::runtime_error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/files.hpp"
#include "support/run_converter.hpp"

namespace orbitrax::support {

// Waits until the file at path exists and holds at least `size` bytes,
// looking every `step`; false after 20 s (a synchronisation point with the
// running converter, not a timing check).
bool waitForSize(const std::string& path, off_t size, std::chrono::microseconds step = std::chrono::milliseconds(10));

// For a thread that feeds a FIFO: should the converter end before reading
// everything, a write gives EPIPE instead of killing the whole test program
// (the signal stays blocked, and so pending, on this thread alone).
void blockBrokenPipeInThisThread();

// Opens the FIFO at path for writing once the converter has opened it for
// reading, as a blocking descriptor; -1 after 20 s, so that a converter that
// never opens it cannot hang the test. Call from the feeding thread, after
// blockBrokenPipeInThisThread().
int openFifoForFeeding(const std::string& path);

// Writes all the bytes; false when a write fails.
bool writeAll(int fd, std::string_view bytes);

// A converter whose source is a FIFO fed by a thread: the first lines (each
// followed by CR LF), then nothing more until finish(), so that the test
// acts on the converter while it waits for the next line with a known number
// of records written. options.args and options.cwd are set here: the source
// is the FIFO, the destination as given.
class FifoFedRun {
 public:
  FifoFedRun(const TempDir& dir, const std::string& fifo, const std::string& destination,
             const std::vector<std::string>& firstLines, RunOptions options = {});
  ~FifoFedRun();
  FifoFedRun(const FifoFedRun&) = delete;
  FifoFedRun& operator=(const FifoFedRun&) = delete;

  pid_t pid() const { return run_.pid; }
  // Waits until the destination holds the records of the first lines.
  bool firstRecordsWritten() const;
  // Feeds the rest, ends the source and waits for the converter (20 s at
  // most: then it is killed and the result marked hung).
  RunResult finish(const std::vector<std::string>& restLines = {});

 private:
  std::string destinationPath_;
  std::size_t firstLines_;
  std::promise<std::string> rest_;
  std::thread feeder_;
  StartedRun run_;
};

// The converter held in its first console write: its stdout is a pipe filled
// up beforehand, so that the banner's write waits for room. The test acts on
// the held process, then release() drains the pipe and waits for the end.
class HeldRun {
 public:
  HeldRun(const TempDir& dir, const std::vector<std::string>& args);
  ~HeldRun();
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // The converter was seen waiting to write its stdout.
  bool held() const { return held_; }
  pid_t pid() const { return run_.pid; }

  // Drains the pipe, waits for the converter; stdoutBytes leaves out the
  // filling.
  const RunResult& release();

 private:
  int reader_ = -1;
  std::size_t filled_ = 0;
  StartedRun run_;
  bool held_ = false;
  bool released_ = false;
  RunResult result_;
};

}  // namespace orbitrax::support
