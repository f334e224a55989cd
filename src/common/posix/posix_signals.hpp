// Terminating signals: how a request to end the process reaches the run.
//
// The asynchronous signals whose default action ends the process (HUP, INT,
// QUIT, TERM, ALRM, USR1, USR2, PROF, VTALRM, XCPU, IO, PWR, STKFLT and the
// real-time signals) are caught by a handler that only records the first of
// them. Had such a signal its default action, the kernel would end the
// process at once, even inside the write of a record, which then stops at a
// page boundary and leaves a partial record; with a handler the write
// finishes. The run looks at the record after each record it writes and
// wherever it can block, closes the destination with whole records only,
// restores the terminal, and then ends the process by the same signal
// (default action restored, signal raised again), so that the caller sees
// how the run ended. Nothing is printed for it.
//
// Blocking calls and the window before them. The handlers are installed
// without SA_RESTART, so a call that is blocked when a signal comes returns
// EINTR; every EINTR retry loop of the adapters looks at the record and stops.
// A signal that comes after that look but before the call blocks would not
// interrupt it, so the calls that can block indefinitely (a read from a FIFO
// or a terminal, a write to a full pipe or a terminal, the key wait and the
// pause of the fatal report) first wait in ppoll(2) with the handled signals
// blocked until ppoll atomically unblocks them: the record is looked at with
// the signals blocked, so a signal either came before the look or
// interrupts the ppoll. The record is looked at once more after the wait
// (a signal that came as the descriptor became ready is handled when the
// wait's mask is restored), and the call itself follows only when its
// descriptor is ready, and so does not block. Regular files and block
// devices never block indefinitely, and a descriptor set O_NONBLOCK never
// does: they are used directly. What is left open is opening a FIFO that
// has no writer yet, which open(2) cannot wait for in any other way: a
// signal that comes just before that open leaves the run waiting there
// until a writer comes, then it ends by the signal; nothing has been
// written by then.
//
// Signals that are ignored when the process starts (SIGINT and SIGQUIT of a
// background job of a non-interactive shell, SIGHUP under nohup) stay
// ignored, as the caller asked; a signal that already has a handler keeps
// it. SIGKILL cannot be caught: a kill -9 during a write can still cut the
// last record, as a power loss can.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <vector>

#include "common/termination_signals.hpp"

namespace orbitrax {

// The signals caught: the named ones above that this system has, then
// SIGRTMIN to SIGRTMAX.
std::vector<int> terminationSignalNumbers();

// Installs the recording handler for every terminating signal whose action
// is SIG_DFL, without SA_RESTART, with all of them (and SIGTSTP) blocked
// while it runs; and ignores SIGPIPE and SIGXFSZ, so that a broken standard
// output and a write past the file-size limit fail with EPIPE and EFBIG
// instead of killing the run. Call once, before anything is opened: a signal
// before it takes its default action on a process that has nothing open.
void installTerminationHandlers() noexcept;

// Ends the process by `signal`: default action restored, the signal
// unblocked and raised. Every caught signal's default action ends the
// process; should it not, _exit(128 + signal).
[[noreturn]] void endProcessBySignal(int signal) noexcept;

// What ended a waitUntilReady.
enum class Wake {
  Ready,      // the descriptor is ready (or in error: the call itself reports it)
  TimedOut,
  Terminate,  // a terminating signal has been caught
  Suspend,    // SIGTSTP, while a SuspendCatcher is alive
};

// Waits until fd is ready for `events` (poll(2) events; a negative fd waits
// for nothing), `timeout` has passed (nullptr: no limit), or a terminating
// signal (or a suspend request) is caught, with no window in between: a
// signal caught before the call returns at once, one that comes during it
// ends the wait.
Wake waitUntilReady(int fd, short events, const timespec* timeout) noexcept;

// Whether a read or write on fd can wait indefinitely: it is neither a
// regular file, nor a block device, nor a directory, nor set O_NONBLOCK.
// A descriptor that cannot be asked counts as not blocking (the call then
// reports the error itself).
bool descriptorCanBlock(int fd) noexcept;

// read(2) and write(2) that end with -1 and errno EINTR once a terminating
// signal is caught (before the call, or while it waits), and otherwise
// retry EINTR. canBlock: descriptorCanBlock(fd), known to the caller; such a
// descriptor is waited for with waitUntilReady first.
ssize_t readUnlessTerminated(int fd, void* buffer, std::size_t count, bool canBlock) noexcept;
ssize_t writeUnlessTerminated(int fd, const void* bytes, std::size_t count, bool canBlock) noexcept;

// While alive, SIGTSTP (Ctrl-Z), when at its default action, is caught and
// recorded, so that whoever changed the terminal can restore it before the
// process stops: waitUntilReady then gives Wake::Suspend. The previous action
// is restored at the end.
class SuspendCatcher {
 public:
  SuspendCatcher() noexcept;
  ~SuspendCatcher();
  SuspendCatcher(const SuspendCatcher&) = delete;
  SuspendCatcher& operator=(const SuspendCatcher&) = delete;

  // Clears the request and stops the process as SIGTSTP's default action
  // would; returns once the process is continued (SIGCONT), at once when
  // its process group is orphaned (the kernel then drops the stop, as no
  // shell could continue it). The catcher is in place again afterwards.
  void suspendNow() noexcept;

 private:
  bool installed_ = false;
};

}  // namespace orbitrax
