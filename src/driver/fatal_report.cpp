#include "driver/fatal_report.hpp"

#include <cstdint>
#include <cstdio>

#include "driver/messages.hpp"

namespace orbitrax {
namespace {

void writeIgnoringErrors(Console& console, std::string_view bytes) {
  try {
    console.write(bytes);
  } catch (...) {
  }
}

}  // namespace

CodeAddressText formatCodeAddress(const void* address) noexcept {
  const std::uintptr_t offset = codeOffsetInModule(address);
  CodeAddressText out{};
  std::snprintf(out.text, sizeof out.text, "%04X:%04X", static_cast<unsigned>((offset >> 16) & 0xFFFF),
                static_cast<unsigned>(offset & 0xFFFF));
  return out;
}

int fatalReport(const Failure& failure, Console& console, Terminal& terminal, CloseOpenFiles closeOpenFiles) {
  const CodeAddressText address = formatCodeAddress(failure.address);
  writeIgnoringErrors(console, "\r\n");
  writeIgnoringErrors(console, messages::failureText(failure.kind));
  for (auto fragment : messages::kFatalPlace) writeIgnoringErrors(console, fragment);
  writeIgnoringErrors(console, address.view());
  writeIgnoringErrors(console, "\r\n");
  closeOpenFiles();
  if (terminal.inputAndOutputAreTerminals()) {
    writeIgnoringErrors(console, "\r\n");
    writeIgnoringErrors(console, messages::kPressAKey);
    terminal.pauseBriefly();
    terminal.discardTypeahead();
    terminal.waitForKey();
    writeIgnoringErrors(console, "\r\n");
  }
  return 1;
}

}  // namespace orbitrax
