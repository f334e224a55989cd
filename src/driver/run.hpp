#pragma once

namespace orbitrax {

// The whole run; returns the exit status.
int runOrbitrax(int argc, char** argv);

}  // namespace orbitrax
