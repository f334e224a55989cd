// The console control handler, called as the system calls it: on a thread
// of its own. Each case runs in a process of its own (a death test), since
// a recorded request lasts as long as the process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/termination_signals.hpp"
#include "common/windows/console_control.hpp"
#include "common/windows/windows_file_api.hpp"
#include "support/files.hpp"

namespace orbitrax {
namespace {

// The handler on a thread of its own, after `after` milliseconds.
void controlEventLater(DWORD event, DWORD after) {
  std::thread([event, after] {
    Sleep(after);
    handleControlEvent(event);
  }).detach();
}

// A named pipe of this process's, whose far end this side holds.
struct Pipe {
  std::string name = "\\\\.\\pipe\\orbitrax-control-" + std::to_string(GetCurrentProcessId());
  HANDLE server;
  explicit Pipe(DWORD direction, DWORD size = 4096)
      : server(CreateNamedPipeA(name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, size, size, 0, nullptr)) {}
  ~Pipe() { CloseHandle(server); }
};

TEST(ConsoleControlDeathTest, TheFirstEventIsRecordedAndSetsTheEvent) {
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        const ProcessTerminationSignals signals;
        if (signals.caught() != 0) std::exit(1);
        if (WaitForSingleObject(terminationEvent(), 0) != WAIT_TIMEOUT) std::exit(2);
        std::thread([] { handleControlEvent(CTRL_BREAK_EVENT); }).join();
        std::thread([] { handleControlEvent(CTRL_C_EVENT); }).join();
        if (signals.caught() != CTRL_BREAK_EVENT + 1 || caughtTerminationSignal() != CTRL_BREAK_EVENT + 1) std::exit(3);
        if (controlEventOf(signals.caught()) != CTRL_BREAK_EVENT) std::exit(4);
        std::exit(WaitForSingleObject(terminationEvent(), 0) == WAIT_OBJECT_0 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

// The read waits for the pipe's writer, who never writes: the event ends it.
TEST(ConsoleControlDeathTest, AReadThatWaitsIsCancelled) {
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        const Pipe pipe(PIPE_ACCESS_OUTBOUND);
        WindowsFileApi files;
        const int fd = files.open(pipe.name.c_str(), O_RDONLY, 0);
        if (fd < 0) std::exit(1);
        controlEventLater(CTRL_C_EVENT, 200);
        char byte;
        const ssize_t n = files.read(fd, &byte, 1);
        std::exit(n == -1 && errno == EINTR ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A write to a full pipe waits for its reader: the event ends it.
TEST(ConsoleControlDeathTest, AWriteThatWaitsIsCancelled) {
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        const Pipe pipe(PIPE_ACCESS_INBOUND, 512);
        const HANDLE client = CreateFileA(pipe.name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE) std::exit(1);
        controlEventLater(CTRL_C_EVENT, 200);
        const std::string lots(1 << 20, 'x');
        std::exit(writeWhole(client, lots) == EINTR ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// Once the request is in, nothing more is read or printed; the record
// being written to a disk file is written.
TEST(ConsoleControlDeathTest, AfterARequestOnlyTheRecordIsWritten) {
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        const support::TempDir dir;
        dir.write("S.TXT", "line\r\n");
        WindowsFileApi files;
        const int source = files.open(dir.file("S.TXT").c_str(), O_RDONLY, 0);
        const int destination = files.open(dir.file("D.ATR").c_str(), O_RDWR | O_CREAT, 0666);
        std::thread([] { handleControlEvent(CTRL_C_EVENT); }).join();
        char buffer[8];
        if (files.read(source, buffer, sizeof buffer) != -1 || errno != EINTR) std::exit(1);
        if (writeWhole(GetStdHandle(STD_ERROR_HANDLE), "printed\n") != EINTR) std::exit(2);
        const std::string record(101, 'r');
        if (files.pwrite(destination, record.data(), record.size(), 0) != 101) std::exit(3);
        files.close(source);
        files.close(destination);
        std::exit(dir.read("D.ATR") == record ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Windows ends the process once the handler of a close returns: it does
// not return, and the run's thread ends the process.
TEST(ConsoleControlDeathTest, TheHandlerOfACloseDoesNotReturn) {
  EXPECT_EXIT(
      {
        installConsoleControlHandler();
        static volatile LONG returned = 0;
        std::thread([] {
          handleControlEvent(CTRL_CLOSE_EVENT);
          InterlockedExchange(&returned, 1);
        }).detach();
        if (WaitForSingleObject(terminationEvent(), 5000) != WAIT_OBJECT_0) std::exit(1);
        Sleep(300);
        std::exit(returned == 0 && controlEventOf(caughtTerminationSignal()) == CTRL_CLOSE_EVENT ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orbitrax
