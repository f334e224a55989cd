// The command tail: joining the arguments, preparing and splitting the tail,
// and the two name tests. The tests and the messages use the capitalised
// words; the file system gets the words as typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrax {

// argv[1..argc-1] joined with single blanks ("" when there are none).
std::string joinArguments(int argc, const char* const* argv);

// The prepared tail in two spellings of the same length: leading blanks
// (0x20 only) skipped, cut before the first CR or NUL; `capitalised` has a-z
// turned into A-Z, `typed` keeps the letters as given.
struct PreparedTail {
  std::string typed;
  std::string capitalised;
};
PreparedTail prepareCommandTail(std::string_view commandTail);

// Where a word lies in the prepared tail.
struct WordSpan {
  std::size_t offset;
  std::size_t length;
};
// splitCommandLine: blanks and tabs separate; at most maxWords words; the walk
// stops at the start of a further word.
std::vector<WordSpan> splitCommandLine(std::string_view preparedTail, std::size_t maxWords);

// The words, split at the same places in both spellings.
struct CommandWords {
  std::size_t wordCount = 0;             // 0, 1 or 2
  std::string typed[2];                  // for the file system
  std::string capitalised[2];            // for the name tests and messages
};
CommandWords wordsFromCommandTail(std::string_view commandTail);

inline constexpr std::size_t kLongestSourceStem = 8;
inline constexpr std::size_t kLongestDestinationName = 12;

// Source name test (on the capitalised word): the stem before the first '.'
// (the whole word when there is none) is at most kLongestSourceStem bytes.
bool sourceNameAcceptable(std::string_view name) noexcept;

// Destination name test (on the capitalised word): the last four bytes are
// ".ATR" (a shorter word is always bad) and the word is at most
// kLongestDestinationName bytes.
bool destinationNameAcceptable(std::string_view name) noexcept;

}  // namespace orbitrax
