// The terminating-signal handlers and the waits that a signal ends, on the
// real process. Handlers change the whole process, so every case runs in a
// forked child that reports through its exit status (0: every check held;
// otherwise the number of the first check that failed) or through the
// signal that ended it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/posix/posix_signals.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using namespace std::chrono_literals;

// Every signal at its default action, none blocked, as after a plain exec.
void defaultSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(sig, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Forks; the child runs body (which returns its exit status, or ends by a
// signal). `whileRunning` runs in the parent with the child's pid. The child
// is killed if it has not ended 10 s later (a wait that did not end).
template <class Body, class Parent>
int statusOfChild(Body body, Parent whileRunning) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    defaultSignals();
    ::_exit(body());
  }
  whileRunning(pid);
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ADD_FAILURE() << "the child did not end: a wait was not ended";
  return status;
}

template <class Body>
int statusOfChild(Body body) {
  return statusOfChild(body, [](pid_t) {});
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool hasHandler(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

bool isIgnored(int signal) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// True once /proc/<pid>/syscall shows the process in ppoll.
bool waitingInPpoll(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (in >> number && number == SYS_ppoll) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(TerminationSignals, HandlersForDefaultSignalsOnlyAndTheFirstSignalWins) {
  const int status = statusOfChild([] {
    ::signal(SIGUSR1, SIG_IGN);  // as nohup or a background job would leave one
    installTerminationHandlers();
    const ProcessTerminationSignals signals;
    for (int signal : terminationSignalNumbers())
      if (signal != SIGUSR1 && !hasHandler(signal)) return 1;
    if (!isIgnored(SIGUSR1)) return 2;
    if (!isIgnored(SIGPIPE) || !isIgnored(SIGXFSZ)) return 3;
    if (hasHandler(SIGTSTP) || hasHandler(SIGCHLD) || hasHandler(SIGSEGV) || hasHandler(SIGABRT)) return 4;
    ::raise(SIGUSR1);
    if (signals.caught() != 0) return 5;
    ::raise(SIGTERM);
    if (signals.caught() != SIGTERM) return 6;
    ::raise(SIGINT);
    ::raise(SIGRTMIN);
    if (signals.caught() != SIGTERM || caughtTerminationSignal() != SIGTERM) return 7;
    endProcessBySignal(signals.caught());
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << describe(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(TerminationSignals, TheListHoldsTheNamedAndTheRealTimeSignals) {
  const auto numbers = terminationSignalNumbers();
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,
                     SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX})
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), signal), numbers.end()) << ::strsignal(signal);
  // Not the synchronous faults, not job control, not the two ignored ones.
  for (int signal : {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG, SIGPIPE, SIGXFSZ,
                     SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
    EXPECT_EQ(std::find(numbers.begin(), numbers.end(), signal), numbers.end()) << ::strsignal(signal);
}

// A pipe with nothing to read, or one with no room to write.
struct Pipe {
  int reader = -1;
  int writer = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      reader = fds[0];
      writer = fds[1];
    }
  }
  void fill() const {
    ::fcntl(writer, F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    while (::write(writer, block.data(), 1) > 0) {
    }
    ::fcntl(writer, F_SETFL, 0);
  }
};

enum class Call { Read, Write, Wait };

// What a blocking call does once the signal is in: -1 with EINTR, or
// Wake::Terminate for the wait itself.
int endedBySignal(Call call, const Pipe& pipe) {
  char byte = 'b';
  switch (call) {
    case Call::Read:
      return readUnlessTerminated(pipe.reader, &byte, 1, true) == -1 && errno == EINTR ? 0 : 20;
    case Call::Write:
      return writeUnlessTerminated(pipe.writer, &byte, 1, true) == -1 && errno == EINTR ? 0 : 21;
    case Call::Wait:
      return waitUntilReady(pipe.reader, POLLIN, nullptr) == Wake::Terminate ? 0 : 22;
  }
  return 23;
}

// A signal caught before the call: the call does not block at all (it would
// otherwise wait for ever on a pipe nobody feeds or drains).
TEST(TerminationSignals, ACallAfterTheSignalDoesNotBlock) {
  for (const Call call : {Call::Read, Call::Write, Call::Wait}) {
    SCOPED_TRACE(static_cast<int>(call));
    const int status = statusOfChild([call] {
      const Pipe pipe;
      pipe.fill();
      const Pipe empty;
      installTerminationHandlers();
      ::raise(SIGHUP);
      return endedBySignal(call, call == Call::Write ? pipe : empty);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
  }
}

// A signal while the call waits ends the wait.
TEST(TerminationSignals, ASignalDuringTheWaitEndsIt) {
  if (support::runsUnderEmulator()) GTEST_SKIP() << "the emulator's own system calls hide the wait in /proc";
  for (const Call call : {Call::Read, Call::Write, Call::Wait}) {
    SCOPED_TRACE(static_cast<int>(call));
    const int status = statusOfChild(
        [call] {
          const Pipe pipe;
          pipe.fill();
          const Pipe empty;
          installTerminationHandlers();
          const int result = endedBySignal(call, call == Call::Write ? pipe : empty);
          return result != 0 ? result : caughtTerminationSignal() == SIGUSR2 ? 0 : 30;
        },
        [](pid_t pid) {
          EXPECT_TRUE(waitingInPpoll(pid));
          ::kill(pid, SIGUSR2);
        });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
  }
}

TEST(TerminationSignals, APauseEndsByItsTimeOrBySignal) {
  const int status = statusOfChild([] {
    installTerminationHandlers();
    const timespec pause{0, 20 * 1000 * 1000};
    if (waitUntilReady(-1, 0, &pause) != Wake::TimedOut) return 1;
    ::raise(SIGALRM);
    const timespec forever{100000, 0};
    return waitUntilReady(-1, 0, &forever) == Wake::Terminate ? 0 : 2;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

// Only a descriptor in blocking mode that is neither a regular file, nor a
// block device, nor a directory can wait indefinitely.
TEST(TerminationSignals, WhichDescriptorsCanBlock) {
  const Pipe pipe;
  const Pipe nonBlocking;
  ::fcntl(nonBlocking.reader, F_SETFL, O_NONBLOCK);
  char name[] = "/tmp/orbitrax-signals-XXXXXX";
  const int file = ::mkstemp(name);
  ::unlink(name);
  const int directory = ::open("/tmp", O_RDONLY | O_DIRECTORY);
  const int null = ::open("/dev/null", O_RDONLY);
  int closed = ::dup(file);
  ::close(closed);
  struct Case {
    const char* what;
    int fd;
    bool canBlock;
  };
  const Case cases[] = {
      {"pipe", pipe.reader, true},
      {"pipe set O_NONBLOCK", nonBlocking.reader, false},
      {"character device", null, true},
      {"regular file", file, false},
      {"directory", directory, false},
      {"closed descriptor", closed, false},
  };
  for (const auto& c : cases) EXPECT_EQ(descriptorCanBlock(c.fd), c.canBlock) << c.what;
  for (int fd : {pipe.reader, pipe.writer, nonBlocking.reader, nonBlocking.writer, file, directory, null}) ::close(fd);
}

}  // namespace
}  // namespace orbitrax
