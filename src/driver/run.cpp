#include "driver/run.hpp"

namespace orbitrax {

int runOrbitrax(int, char**) { return 0; }

}  // namespace orbitrax
