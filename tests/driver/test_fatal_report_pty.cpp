// The fatal report on a real terminal (a pty), in a child process: the exact
// bytes the user sees, the prompt, and the key not echoed. (The end-to-end
// test in test_e2e_pty.cpp cannot see the text: its stdout is full.)
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "driver/posix/posix_console.hpp"
#include "driver/fatal_report.hpp"

namespace orbitrax {
namespace {

// Reads from the master until `until` has appeared or timeoutMs passes.
std::string readUntil(int master, std::string text, std::string_view until, int timeoutMs) {
  while (text.find(until) == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buf[256];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

TEST(FatalReportPty, ShowsTheReportAndThePromptAndHidesTheKey) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(slave, &t), 0);
  t.c_oflag &= static_cast<tcflag_t>(~OPOST);  // bytes as written
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(master);
    PosixConsole console(slave);
    PosixTerminal terminal(slave, slave, 1000);
    const Failure failure{FailureKind::DiskFull, reinterpret_cast<const void*>(0x12345678)};
    ::_exit(fatalReport(failure, console, terminal, [] {}));
  }
  ::close(slave);
  const std::string report =
      "\r\nDisco pieno nel riga Manca il numero di riga in modulo ORBITRAX all'indirizzo 1234:5678\r\n";
  const std::string prompt = "\r\nPremere un tasto per tornare al sistema";
  std::string seen = readUntil(master, "", prompt, 5000);
  EXPECT_EQ(seen, report + prompt);
  // Typed during the pause: discarded (and echoed, as the terminal was still cooked).
  ASSERT_EQ(::write(master, "a\r", 2), 2);
  ::usleep(1500 * 1000);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "did not wait for a key";
  ASSERT_EQ(::write(master, "q", 1), 1);
  seen = readUntil(master, "", "\r\n", 5000);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(seen.find('q'), std::string::npos) << "the key was echoed: " << seen;
  EXPECT_EQ(seen.substr(seen.size() - 2), "\r\n");
  ::close(master);
}

}  // namespace
}  // namespace orbitrax
