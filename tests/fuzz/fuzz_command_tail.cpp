// Fuzz target: the command tail, on arbitrary bytes.
//
// Properties checked on every input:
// - the split gives at most two words, none empty, none holding a blank or
//   a tab, CR or NUL; each word's capitalised spelling is its typed one with
//   a-z turned into A-Z, and nothing else changed;
// - a whole run on that tail, on a file system with no file at all, ends
//   with the usage text (exit 2) after exactly one of the five messages that
//   lead there, and creates nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/command_tail.hpp"
#include "driver/run.hpp"
#include "support/console_texts.hpp"
#include "support/fake_console.hpp"
#include "support/fake_file_api.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_command_tail: %s\n", what);
  std::abort();
}

namespace console = orbitrax::support::console;
const std::string kEndings[] = {
    console::kBanner + console::kNoNames + console::kUsage,
    console::kBanner + console::kOneName + console::kUsage,
    console::kBanner + console::kBadSourceName + console::kUsage,
    console::kBanner + console::kBadDestinationName + console::kUsage,
    console::kBanner + console::kSourceNotOpened + console::kUsage,
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);

  const orbitrax::CommandWords words = orbitrax::wordsFromCommandTail(tail);
  if (words.wordCount > 2) fail("more than two words");
  for (std::size_t i = 0; i < words.wordCount; ++i) {
    const std::string& typed = words.typed[i];
    const std::string& capitalised = words.capitalised[i];
    if (typed.empty()) fail("an empty word");
    if (typed.find_first_of(std::string_view(" \t\r\0", 4)) != std::string::npos)
      fail("a word holds a blank, a tab, a CR or a NUL");
    if (capitalised.size() != typed.size()) fail("the two spellings differ in length");
    for (std::size_t j = 0; j < typed.size(); ++j)
      if (capitalised[j] != upper(typed[j])) fail("capitalised is not the typed word in capitals");
  }

  orbitrax::support::FakeConsole console;
  orbitrax::support::FakeTerminal terminal;
  orbitrax::support::FakeFileApi fs;
  if (orbitrax::runConversion(tail, console, terminal, fs) != 2) fail("exit status is not 2");
  if (!fs.files.empty()) fail("a file was created");
  const std::string text = console.text();
  bool known = false;
  for (const auto& ending : kEndings) known = known || text == ending;
  if (!known) fail("the console shows none of the usage endings");
  return 0;
}
