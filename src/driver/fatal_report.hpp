// The fatal report: the end of a run whose failure takes no route, because
// none is armed, a route's own steps are running, or endRun is closing the
// files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "driver/console.hpp"

namespace orbitrax {

// The code address as two 4-digit upper-case hex numbers joined by ':' (upper
// and lower 16 bits of the address's offset from the load base of the object
// that holds it, found with dladdr; the raw address when dladdr finds none).
std::string formatCodeAddress(const void* address);

// Writes, one console write each and ignoring write errors: "\r\n", the
// failure's Italian text, " nel ", "riga ", "Manca il numero di riga in ",
// "modulo ", "ORBITRAX", " all'indirizzo ", the code address, "\r\n". Then
// calls closeOpenFiles (which must not throw). Then, only when
// terminal.inputAndOutputAreTerminals(): "\r\n", "Premere un tasto per
// tornare al sistema", pause, discard typeahead, wait for a key, "\r\n".
// Returns the exit status: 1.
int fatalReport(const Failure& failure, Console& console, Terminal& terminal,
                const std::function<void()>& closeOpenFiles);

}  // namespace orbitrax
