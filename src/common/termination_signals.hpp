// The request to end the process, as the run sees it: on POSIX a
// terminating signal (common/posix/posix_signals.hpp), on Windows a console
// control event (common/windows/console_control.hpp). The platform's handler
// only records the first request; the run looks at the record after each
// record it writes and wherever it can wait, closes the destination with
// whole records only, and the process then ends the way the platform's own
// default would have ended it.
#pragma once

namespace orbitrax {

// The run's view of the request to end.
class TerminationSignals {
 public:
  virtual ~TerminationSignals() = default;
  // The first request recorded (on POSIX its signal number), 0 while none
  // has come. No system call.
  virtual int caught() const noexcept = 0;
};

// The process's own record, filled by the handlers.
class ProcessTerminationSignals final : public TerminationSignals {
 public:
  int caught() const noexcept override;
};

// Never reports a request (for runs on fakes that do not test one).
const TerminationSignals& noTerminationSignals() noexcept;

// The first request recorded since the platform's handler was installed, 0
// for none (what ProcessTerminationSignals::caught gives).
int caughtTerminationSignal() noexcept;

}  // namespace orbitrax
