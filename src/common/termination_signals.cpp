#include "common/termination_signals.hpp"

namespace orbitrax {
namespace {

class NoSignals final : public TerminationSignals {
 public:
  int caught() const noexcept override { return 0; }
};

}  // namespace

const TerminationSignals& noTerminationSignals() noexcept {
  static const NoSignals none;
  return none;
}

}  // namespace orbitrax
