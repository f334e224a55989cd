// Console control events: how a request to end the process reaches the run
// on Windows.
//
// Ctrl-C, Ctrl-Break, closing the console window, logging off and shutting
// down come as control events, each handled on a thread the system starts
// for it. Windows' own handler would end the process at once, even inside
// the write of a record; the converter's handler records the first event
// and nothing else of the run's: the run sees it through
// ProcessTerminationSignals (after each record it writes and wherever it
// can wait), closes the destination with whole records only, and the
// process then ends with the status Windows' own handler gives,
// STATUS_CONTROL_C_EXIT (0xC000013A), printing nothing for it.
//
// Calls that can wait indefinitely (a read from a pipe, a console or a
// device, a write to a full pipe or a console) run as a CancellableCall: the
// handler cancels such a call of the run's thread (CancelSynchronousIo)
// until the call has returned, so that a request that comes before the call
// blocks, or while it does, ends it. The waits of the fatal report wait for
// the handler's event as well. Writes to a file on a disk are never
// cancelled: the record being written is finished.
//
// After the close, logoff and shutdown events Windows ends the process as
// soon as the handler returns; the handler does not return from those, and
// the run's thread ends the process instead, within the few seconds Windows
// allows. When the process was started with Ctrl-C ignored (a process
// group of its own, or SetConsoleCtrlHandler(NULL, TRUE) in its parent),
// Ctrl-C stays ignored, as the caller asked; Ctrl-Break still comes.
#pragma once

namespace orbitrax {

// The exit status of a run that a control event ended (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned long kControlEventExitStatus = 0xC000013AUL;

// Installs the recording handler, from the thread that runs the converter.
// Call once, before anything is opened.
void installConsoleControlHandler() noexcept;

// What the handler does with a control event (CTRL_C_EVENT and the rest):
// records it if it is the first, sets the event below and cancels the run's
// waiting call; it does not return from the events that end the session.
// The system calls it on a thread of its own; the tests call it the same way.
bool handleControlEvent(unsigned long event) noexcept;

// The event (a HANDLE) that the handler sets when it records the first
// request; it stays set. For waits that must end with a request.
void* terminationEvent() noexcept;

// For the length of one call that can wait indefinitely, made on the thread
// that installed the handler: while alive, a request cancels the thread's
// synchronous call. requested(): a request had come before the call began;
// the call is then not to be made.
class CancellableCall {
 public:
  CancellableCall() noexcept;
  ~CancellableCall();
  CancellableCall(const CancellableCall&) = delete;
  CancellableCall& operator=(const CancellableCall&) = delete;
  bool requested() const noexcept { return requested_; }

 private:
  bool requested_;
};

// The control event a request number stands for (the number is the
// event's code + 1, since CTRL_C_EVENT is 0).
inline unsigned long controlEventOf(int request) noexcept { return static_cast<unsigned long>(request - 1); }

}  // namespace orbitrax
