// A fake of the terminating-signal seam.
#pragma once

#include "common/termination_signals.hpp"

namespace orbitrax::support {

// A terminating signal that a test sets at the moment it chooses (from a
// hook in another fake, for example).
class FakeTerminationSignals : public TerminationSignals {
 public:
  int signal = 0;
  int caught() const noexcept override { return signal; }
};

}  // namespace orbitrax::support
