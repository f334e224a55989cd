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
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/files.hpp"
#include "support/run_converter.hpp"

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

}  // namespace
}  // namespace orbitrax
