// The fatal report: the end of a run whose failure takes no route, because
// none is armed, a route's own steps are running, or endRun is closing the
// files.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "common/failure.hpp"
#include "driver/console.hpp"

namespace orbitrax {

// The code address as two 4-digit upper-case hex numbers joined by ':' (upper
// and lower 16 bits of codeOffsetInModule(address)), in a fixed array.
struct CodeAddressText {
  char text[10];
  std::string_view view() const noexcept { return std::string_view(text, 9); }
};
CodeAddressText formatCodeAddress(const void* address) noexcept;

// The address's offset from the load base of the program or library that
// holds it, the raw address when the platform finds none (nullptr among
// them); each platform's own (dladdr on POSIX, the module on Windows).
std::uintptr_t codeOffsetInModule(const void* address) noexcept;

// What the report calls to close the files still open: a reference to a
// callable that must not throw, neither copied nor stored, so that the
// report needs no memory of its own (it also reports a failure to get
// memory).
class CloseOpenFiles {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CloseOpenFiles>>>
  CloseOpenFiles(F&& close) noexcept
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(close)))),
        call_([](void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(); }) {}
  void operator()() const { call_(callable_); }

 private:
  void* callable_;
  void (*call_)(void*);
};

// Writes, one console write each and ignoring write errors: "\r\n", the
// failure's Italian text, " nel ", "riga ", "Manca il numero di riga in ",
// "modulo ", "ORBITRAX", " all'indirizzo ", the code address, "\r\n". Then
// calls closeOpenFiles (which must not throw). Then, only when
// terminal.inputAndOutputAreTerminals(): "\r\n", "Premere un tasto per
// tornare al sistema", pause, discard typeahead, wait for a key, "\r\n".
// Allocates nothing. Returns the exit status: 1.
int fatalReport(const Failure& failure, Console& console, Terminal& terminal, CloseOpenFiles closeOpenFiles);

}  // namespace orbitrax
