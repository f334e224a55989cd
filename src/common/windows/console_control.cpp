#include "common/windows/console_control.hpp"

#include <windows.h>

#include "common/termination_signals.hpp"

namespace orbitrax {
namespace {

// The first request (event code + 1), 0 while none has come.
volatile LONG gRequest = 0;
// Set while the run's thread is in a CancellableCall.
volatile LONG gInCancellableCall = 0;
HANDLE gRunThread = nullptr;
HANDLE gTerminationEvent = nullptr;

bool endsTheSession(DWORD event) noexcept {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI recordControlEvent(DWORD event) { return handleControlEvent(event) ? TRUE : FALSE; }

}  // namespace

// The order of the interlocked operations closes the window before a call
// blocks: the run's thread marks the call, then looks at the request; the
// handler records the request, then looks at the mark. Either the thread
// sees the request and makes no call, or the handler sees the mark and
// cancels until the mark is gone (a cancel that comes before the call has
// started cancels nothing, so it is tried again).
bool handleControlEvent(unsigned long event) noexcept {
  InterlockedCompareExchange(&gRequest, static_cast<LONG>(event + 1), 0);
  if (gTerminationEvent != nullptr) SetEvent(gTerminationEvent);
  while (gRunThread != nullptr && InterlockedCompareExchange(&gInCancellableCall, 0, 0) != 0) {
    CancelSynchronousIo(gRunThread);
    Sleep(1);
  }
  if (endsTheSession(event)) Sleep(INFINITE);  // the run's thread ends the process
  return true;
}

int ProcessTerminationSignals::caught() const noexcept { return static_cast<int>(gRequest); }

int caughtTerminationSignal() noexcept { return static_cast<int>(gRequest); }

void installConsoleControlHandler() noexcept {
  gTerminationEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A real handle to this thread (GetCurrentThread gives one that means
  // "the calling thread" wherever it is used).
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gRunThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(recordControlEvent, TRUE);
}

void* terminationEvent() noexcept { return gTerminationEvent; }

CancellableCall::CancellableCall() noexcept {
  InterlockedExchange(&gInCancellableCall, 1);
  requested_ = InterlockedCompareExchange(&gRequest, 0, 0) != 0;
}

CancellableCall::~CancellableCall() { InterlockedExchange(&gInCancellableCall, 0); }

}  // namespace orbitrax
