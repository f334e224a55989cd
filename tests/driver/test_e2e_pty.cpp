// The fatal report's key wait, end to end on a pseudo-terminal.
//
// A fatal report needs a failure while no route is armed (or during a route's
// own steps, or in endRun). On a terminal it is provoked thus: stdout is the
// pty's slave opened O_NONBLOCK, and the pty's output buffer is filled first
// (nobody reads the master), so the banner's write fails with EAGAIN while no
// route is armed. stdin is the same slave, blocking: both are terminals, so
// the report must pause, discard typeahead, wait for one key without echo
// (termios), restore the settings and exit 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "support/run_converter.hpp"
#include "support/run_program.hpp"

namespace orbitrax {
namespace {

using support::TempDir;

using namespace std::chrono_literals;

bool waitForExit(pid_t pid, int* status, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Fills the pty's output buffer through a non-blocking slave descriptor until
// it takes nothing more, even after the kernel has moved data on to the
// master side (which happens asynchronously).
void fillOutputBuffer(int out) {
  const std::string block(1024, 'f');
  for (int round = 0; round < 100; ++round) {
    std::size_t written = 0;
    for (std::size_t size : {std::size_t{1024}, std::size_t{1}}) {
      for (int i = 0; i < 100000; ++i) {
        const ssize_t n = ::write(out, block.data(), size);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
    }
    if (written == 0 && round > 0) return;
    std::this_thread::sleep_for(50ms);
  }
}

TEST(E2ePty, FatalReportWaitsForOneKeyWithoutEchoAfterDiscardingTypeahead) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a pseudo-terminal: a Windows program has a console, no terminal device";
  TempDir dir;
  dir.write("SKY.TXT", "1 Ceres\r\n");
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int out = ::open(::ttyname(slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(out, 0);
  fillOutputBuffer(out);  // nobody reads the master
  termios before{};
  ASSERT_EQ(::tcgetattr(master, &before), 0);
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(before.c_lflag & ICANON);

  const support::ConverterCommand command({"SKY.TXT", "SKY.ATR"});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    if (::dup2(slave, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
    ::close_range(3, ~0U, 0);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    command.exec();
    ::_exit(127);
  }
  // Keys typed ahead, before the report's pause has ended: discarded.
  ASSERT_EQ(::write(master, "typed ahead\r", 12), 12);
  int status = 0;
  // Wait (up to 10 s on a slow machine) until the report waits for a key:
  // canonical mode and echo are off then.
  termios during{};
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(::tcgetattr(master, &during), 0);
    if (!(during.c_lflag & (ECHO | ICANON))) break;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended without a key wait; status " << status;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(during.c_lflag & ECHO) << "the key is shown";
  EXPECT_FALSE(during.c_lflag & ICANON) << "waits for a line, not a key";
  // Had the typeahead not been discarded, the wait would end at once.
  EXPECT_FALSE(waitForExit(pid, &status, 500ms))
      << "did not wait for a key (typeahead not discarded?); status " << status;
  ASSERT_EQ(::write(master, "k", 1), 1);
  ASSERT_TRUE(waitForExit(pid, &status, 5000ms)) << "a key did not end the wait";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  termios after{};
  ASSERT_EQ(::tcgetattr(master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ECHO) << "settings not restored";
  EXPECT_TRUE(after.c_lflag & ICANON) << "settings not restored";
  EXPECT_FALSE(dir.exists("SKY.ATR"));
  ::close(out);
  ::close(slave);
  ::close(master);
}

// Not both terminals (stdout a pty, stdin /dev/null): no key wait.
TEST(E2ePty, NoKeyWaitWhenStdinIsNotATerminal) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a pseudo-terminal: a Windows program has a console, no terminal device";
  TempDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int out = ::open(::ttyname(slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  ASSERT_GE(out, 0);
  fillOutputBuffer(out);
  const support::ConverterCommand command({"SKY.TXT", "SKY.ATR"});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
    ::close_range(3, ~0U, 0);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    command.exec();
    ::_exit(127);
  }
  int status = 0;
  ASSERT_TRUE(waitForExit(pid, &status, 5000ms));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ::close(out);
  ::close(slave);
  ::close(master);
}

// ---- Keys that send signals at the key wait ----
//
// The converter runs on the pty as under a shell with job control: in a
// session whose controlling terminal is the pty, in a process group of its
// own in the foreground, with its parent (a keeper process) in another group
// of the same session. So Ctrl-C, Ctrl-\ and Ctrl-Z reach it as signals, and
// its group is not orphaned, so that Ctrl-Z stops it (the kernel drops a
// stop for an orphaned group). The keeper reports the converter's pid and
// then every change of its state through a pipe.
class JobOnPty {
 public:
  JobOnPty(int slave, int out, const std::string& cwd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    reports_ = fds[0];
    keeper_ = ::fork();
    if (keeper_ == 0) keep(slave, out, cwd, fds[1]);
    ::close(fds[1]);
    pid_t converter = -1;
    if (readReport(&converter, 5000ms)) converter_ = converter;
  }
  ~JobOnPty() {
    if (converter_ > 0) ::kill(converter_, SIGKILL);
    if (keeper_ > 0) ::waitpid(keeper_, nullptr, 0);
    if (reports_ >= 0) ::close(reports_);
  }
  pid_t converter() const { return converter_; }
  // The converter's next change of state (a waitpid status), if one comes.
  std::optional<int> nextState(std::chrono::milliseconds timeout) {
    int status = 0;
    if (!readReport(&status, timeout)) return std::nullopt;
    return status;
  }

 private:
  [[noreturn]] static void keep(int slave, int out, const std::string& cwd, int report) {
    ::setsid();
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(120);
    int go[2];
    if (::pipe(go) != 0) ::_exit(121);
    const support::ConverterCommand command({"SKY.TXT", "SKY.ATR"});
    const pid_t converter = ::fork();
    if (converter == 0) {
      ::setpgid(0, 0);
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(122);  // in the foreground now
      if (::dup2(slave, 0) < 0 || ::dup2(out, 1) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(123);
      ::close_range(3, ~0U, 0);
      support::setChildSignalActions();
      command.exec();
      ::_exit(127);
    }
    ::setpgid(converter, converter);
    if (::tcsetpgrp(slave, converter) != 0) ::_exit(124);
    if (::write(go[1], "g", 1) != 1) ::_exit(126);
    if (::write(report, &converter, sizeof converter) != static_cast<ssize_t>(sizeof converter)) ::_exit(126);
    for (;;) {
      int status = 0;
      if (::waitpid(converter, &status, WUNTRACED | WCONTINUED) != converter) ::_exit(125);
      if (::write(report, &status, sizeof status) != static_cast<ssize_t>(sizeof status)) ::_exit(126);
      if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
    }
  }
  template <class T>
  bool readReport(T* value, std::chrono::milliseconds timeout) {
    pollfd p{reports_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
    return ::read(reports_, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
  }

  int reports_ = -1;
  pid_t keeper_ = -1;
  pid_t converter_ = -1;
};

bool inKeyWaitMode(const termios& t) { return !(t.c_lflag & ECHO) && !(t.c_lflag & ICANON); }
bool inSavedMode(const termios& t) { return (t.c_lflag & ECHO) && (t.c_lflag & ICANON); }

// Waits (up to 10 s) until the pty's settings are those that `wanted` accepts.
bool settingsBecome(int master, bool (*wanted)(const termios&)) {
  for (int i = 0; i < 1000; ++i) {
    termios t{};
    if (::tcgetattr(master, &t) == 0 && wanted(t)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A pty whose output buffer is full, so that the converter's banner fails and
// the fatal report waits for a key (see the first test).
struct FullPty {
  int master = -1, slave = -1, out = -1;
  FullPty() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    out = ::open(::ttyname(slave), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (out >= 0) fillOutputBuffer(out);
  }
  ~FullPty() {
    for (int fd : {out, slave, master})
      if (fd >= 0) ::close(fd);
  }
};

// The converter in the fatal report's key wait, on a full pty run as a job.
struct ConverterAtKeyWait {
  TempDir dir;
  FullPty pty;
  std::optional<JobOnPty> job;
  bool waiting = false;  // the key wait's mode was seen set
  ConverterAtKeyWait() {
    dir.write("SKY.TXT", "1 Ceres\r\n");
    if (pty.out < 0) return;
    job.emplace(pty.slave, pty.out, dir.path());
    waiting = job->converter() > 0 && settingsBecome(pty.master, inKeyWaitMode);
  }
  bool type(char key) const { return ::write(pty.master, &key, 1) == 1; }
  bool settingsRestored() const {
    termios t{};
    return ::tcgetattr(pty.master, &t) == 0 && inSavedMode(t);
  }
};

// Ctrl-C and Ctrl-\ at the key wait: the saved settings come back, then the
// converter ends by the signal the key sends.
TEST(KeyWaitPty, InterruptAndQuitKeysRestoreTheTerminalAndEndByTheirSignal) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a pseudo-terminal: a Windows program has a console, no terminal device";
  struct Case {
    const char* key;
    char byte;
    int signal;
  };
  for (const Case c : {Case{"Ctrl-C", '\x03', SIGINT}, Case{"Ctrl-\\", '\x1c', SIGQUIT}}) {
    SCOPED_TRACE(c.key);
    ConverterAtKeyWait at;
    ASSERT_TRUE(at.waiting) << "no key wait";
    ASSERT_TRUE(at.type(c.byte));
    const auto state = at.job->nextState(5000ms);
    ASSERT_TRUE(state.has_value()) << "the key did not end the converter";
    ASSERT_TRUE(WIFSIGNALED(*state)) << "status " << *state;
    EXPECT_EQ(WTERMSIG(*state), c.signal);
    EXPECT_TRUE(at.settingsRestored());
    EXPECT_FALSE(at.dir.exists("SKY.ATR"));
  }
}

// Ctrl-Z at the key wait: the saved settings come back and the converter
// stops; continued, it sets the key wait's mode again, still waits, and a
// key ends it normally.
TEST(KeyWaitPty, SuspendKeyRestoresTheTerminalStopsAndWaitsAgainWhenContinued) {
  if (support::testsWindowsPrograms())
    GTEST_SKIP() << "a pseudo-terminal: a Windows program has a console, no terminal device";
  ConverterAtKeyWait at;
  ASSERT_TRUE(at.waiting) << "no key wait";
  ASSERT_TRUE(at.type('\x1a'));
  auto state = at.job->nextState(5000ms);
  ASSERT_TRUE(state.has_value()) << "Ctrl-Z did not stop the converter";
  ASSERT_TRUE(WIFSTOPPED(*state)) << "status " << *state;
  EXPECT_EQ(WSTOPSIG(*state), SIGTSTP);
  EXPECT_TRUE(at.settingsRestored()) << "not before the stop";

  ASSERT_EQ(::kill(at.job->converter(), SIGCONT), 0);
  state = at.job->nextState(5000ms);
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(WIFCONTINUED(*state)) << "status " << *state;
  EXPECT_TRUE(settingsBecome(at.pty.master, inKeyWaitMode)) << "the key wait's mode is not set again";
  EXPECT_FALSE(at.job->nextState(500ms).has_value()) << "no longer waits for a key";

  ASSERT_TRUE(at.type('k'));
  state = at.job->nextState(5000ms);
  ASSERT_TRUE(state.has_value()) << "a key did not end the wait";
  ASSERT_TRUE(WIFEXITED(*state)) << "status " << *state;
  EXPECT_EQ(WEXITSTATUS(*state), 1);
  EXPECT_TRUE(at.settingsRestored());
}

}  // namespace
}  // namespace orbitrax
