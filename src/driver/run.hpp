// The whole run.
#pragma once

#include <string_view>

#include "common/failure.hpp"
#include "common/file_api.hpp"
#include "common/termination_signals.hpp"
#include "driver/console.hpp"
#include "driver/diagnostics.hpp"

namespace orbitrax {

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;  // Route::ReadWriteRoute (run.cpp), the fatal report
inline constexpr int kExitUsage = 2;    // every run that ends with the usage text

// The run sequence on given platform pieces; returns the exit status.
// Once signals.caught() reports a terminating signal (it is looked at after
// each record written, before the destination is opened, and by every
// failure, since a blocked call that a signal ends fails), the run closes
// what is open, prints nothing more and returns kExitFailure; the
// destination holds whole records only.
// diagnostics gets a line beside a failure route's message where the
// message alone would not say why (the destination is locked by another
// run), and the only line of a run refused before its banner because the
// console writes into the source file (exit kExitFailure, nothing printed,
// nothing opened); and the run's warnings about its source (a byte-order
// mark, text the parse ignores: at most kShownWarnings, then one line for
// the rest), which change nothing else. No line goes to diagnostics whose
// descriptor is the source or the destination, whatever the line is
// about: by the file's identity once it has been opened, by its name
// before.
// A destination that is the source or the console's file is refused
// (Route::ReadWriteRoute) before it is opened, by its name, and again on
// the file opened, before it is locked or cut; a source found to be the
// console's file once it is opened ends the run at once (exit
// kExitFailure, nothing more printed, the one line on diagnostics).
int runConversion(std::string_view commandTail, Console& console, Terminal& terminal,
                  FileApi& files, const TerminationSignals& signals = noTerminationSignals(),
                  Diagnostics& diagnostics = discardedDiagnostics());

// For the platforms' entry points (driver/posix/main.cpp,
// driver/windows/main.cpp), which run runConversion on the process's own
// console, files and handlers, and first ask heapHasRoom: with no room for
// what the run allocates (the command tail and its words, all before the
// destination is opened) and for the failures it raises, they end with
// fatalWithoutFiles instead: its line on diagnostics and the fatal report,
// exit kExitFailure, each kept back from a file that the first two words
// of argv[1..] (joined with blanks, as the tail is) name. Neither takes heap.
bool heapHasRoom() noexcept;
int fatalWithoutFiles(FailureKind kind, int argc, const char* const* argv, Console& console, Terminal& terminal,
                      FileApi& files, Diagnostics& diagnostics);

}  // namespace orbitrax
