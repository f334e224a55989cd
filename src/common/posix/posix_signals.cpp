#include "common/posix/posix_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orbitrax {
namespace {

volatile std::sig_atomic_t gTermination = 0;
volatile std::sig_atomic_t gSuspend = 0;

// Every handled signal is blocked while a handler runs, so the test and
// the store below cannot be interleaved with another handler.
extern "C" void recordTermination(int signal) {
  if (gTermination == 0) gTermination = signal;
}

extern "C" void recordSuspend(int) { gSuspend = 1; }

constexpr int kNamedSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <class F>
void forEachTerminationSignal(F&& f) {
  for (int signal : kNamedSignals) f(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) f(signal);
}

// The terminating signals and SIGTSTP.
sigset_t handledSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  forEachTerminationSignal([&](int signal) { sigaddset(&set, signal); });
  sigaddset(&set, SIGTSTP);
  return set;
}

bool atDefaultAction(int signal, struct sigaction* current) noexcept {
  return ::sigaction(signal, nullptr, current) == 0 && (current->sa_flags & SA_SIGINFO) == 0 &&
         current->sa_handler == SIG_DFL;
}

void setHandler(int signal, void (*handler)(int)) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handledSignals();
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR
  ::sigaction(signal, &action, nullptr);
}

void setAction(int signal, void (*action)(int)) noexcept {
  struct sigaction plain {};
  plain.sa_handler = action;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
}

timespec monotonicNow() noexcept {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

timespec later(timespec t, const timespec& by) noexcept {
  t.tv_sec += by.tv_sec;
  t.tv_nsec += by.tv_nsec;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

// deadline - now, or zero when it has passed.
timespec remainingUntil(const timespec& deadline) noexcept {
  const timespec now = monotonicNow();
  timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  if (left.tv_sec < 0) left = timespec{0, 0};
  return left;
}

ssize_t interrupted() noexcept {
  errno = EINTR;
  return -1;
}

}  // namespace

int ProcessTerminationSignals::caught() const noexcept { return gTermination; }

std::vector<int> terminationSignalNumbers() {
  std::vector<int> numbers;
  forEachTerminationSignal([&](int signal) { numbers.push_back(signal); });
  return numbers;
}

void installTerminationHandlers() noexcept {
  setAction(SIGPIPE, SIG_IGN);
  setAction(SIGXFSZ, SIG_IGN);
  forEachTerminationSignal([](int signal) {
    struct sigaction current {};
    if (atDefaultAction(signal, &current)) setHandler(signal, recordTermination);
  });
}

int caughtTerminationSignal() noexcept { return gTermination; }

void endProcessBySignal(int signal) noexcept {
  setAction(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

Wake waitUntilReady(int fd, short events, const timespec* timeout) noexcept {
  const timespec deadline = timeout != nullptr ? later(monotonicNow(), *timeout) : timespec{};
  const sigset_t handled = handledSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &handled, &previous);
  Wake wake = Wake::Ready;
  for (;;) {
    // Looked at with the signals blocked: one that comes from here on stays
    // pending until ppoll unblocks it, and then interrupts ppoll.
    if (gTermination != 0) {
      wake = Wake::Terminate;
      break;
    }
    if (gSuspend != 0) {
      wake = Wake::Suspend;
      break;
    }
    pollfd entry{fd, events, 0};
    timespec left{};
    if (timeout != nullptr) left = remainingUntil(deadline);
    const int n = ::ppoll(&entry, 1, timeout != nullptr ? &left : nullptr, &previous);
    if (n > 0) break;  // ready, or POLLERR/POLLHUP/POLLNVAL: the call reports it
    if (n == 0) {
      wake = Wake::TimedOut;
      break;
    }
    if (errno != EINTR) break;  // as if ready: the call itself reports the fault
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return wake;
}

bool descriptorCanBlock(int fd) noexcept {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// The record is looked at again after the wait: a signal that came while
// the descriptor became ready is handled as the wait's mask is restored,
// before the call, and so stops it.
ssize_t readUnlessTerminated(int fd, void* buffer, std::size_t count, bool canBlock) noexcept {
  for (;;) {
    if (canBlock) waitUntilReady(fd, POLLIN, nullptr);
    if (gTermination != 0) return interrupted();
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t writeUnlessTerminated(int fd, const void* bytes, std::size_t count, bool canBlock) noexcept {
  for (;;) {
    if (canBlock) waitUntilReady(fd, POLLOUT, nullptr);
    if (gTermination != 0) return interrupted();
    const ssize_t n = ::write(fd, bytes, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

SuspendCatcher::SuspendCatcher() noexcept {
  gSuspend = 0;
  struct sigaction current {};
  installed_ = atDefaultAction(SIGTSTP, &current);
  if (installed_) setHandler(SIGTSTP, recordSuspend);
}

SuspendCatcher::~SuspendCatcher() {
  if (installed_) setAction(SIGTSTP, SIG_DFL);
  gSuspend = 0;
}

void SuspendCatcher::suspendNow() noexcept {
  gSuspend = 0;
  if (!installed_) return;  // only a caught SIGTSTP asks for this
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &tstp, &previous);
  setAction(SIGTSTP, SIG_DFL);
  // Pending while blocked, delivered once when unblocked (a second Ctrl-Z in
  // between does not stop the process twice): the process stops inside the
  // unblocking call and goes on from there when continued.
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
  setHandler(SIGTSTP, recordSuspend);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace orbitrax
