// The full-width field parse (parseFullWidthFieldUnchecked<width>) against
// parseNumericFieldUnchecked and the checked parseNumericField over the
// texts it reads by words: every text of
// `width` digits, and every text of width - 1 digits with one '.' in each of
// its width places. Those texts are numbered from 0: first the 10^width
// without a point, then, for each place q of the point, 10^(width - 1) more.
// Any other text goes to parseNumericFieldUnchecked itself, so these are
// the texts where the two can differ. Every one of them is a plain number:
// the parse leaves its plain mark set.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "conversion/numeric_text.hpp"
#include "conversion/numeric_text_unchecked.hpp"
#include "support/whole_number_proofs.hpp"

namespace orbitrax::support {

template <std::size_t width>
constexpr std::int64_t fullWidthTextCount() {
  std::int64_t p = 1;
  for (std::size_t i = 0; i + 1 < width; ++i) p *= 10;
  return 10 * p + static_cast<std::int64_t>(width) * p;
}

// Writes text number n (as above) into text, which holds width bytes.
template <std::size_t width>
void fullWidthText(std::int64_t n, char* text) {
  std::int64_t shorter = 1;
  for (std::size_t i = 0; i + 1 < width; ++i) shorter *= 10;
  std::size_t point = width;  // none
  if (n >= 10 * shorter) {
    n -= 10 * shorter;
    point = static_cast<std::size_t>(n / shorter);
    n %= shorter;
  }
  for (std::size_t i = width; i-- > 0;) {
    if (i == point) {
      text[i] = '.';
    } else {
      text[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
  }
}

// Compares the two parses on texts first..last (numbers as above). Every one
// of these texts is on the word path.
template <std::size_t width>
ProofTally proveFullWidthField(std::int64_t first, std::int64_t last) {
  ProofTally tally;
  char text[width];
  for (std::int64_t n = first; n <= last; ++n) {
    fullWidthText<width>(n, text);
    const std::string_view view(text, width);
    bool plain = true;
    const auto got = std::bit_cast<std::uint64_t>(parseFullWidthFieldUnchecked<width>(view, plain));
    const auto want = std::bit_cast<std::uint64_t>(parseNumericFieldUnchecked(view));
    const auto checked = std::bit_cast<std::uint64_t>(parseNumericField(view));
    ++tally.inputs;
    ++tally.inDomain;
    if ((got != want || got != checked || !plain) && tally.mismatches++ == 0) {
      char bits[160];
      std::snprintf(bits, sizeof bits, " gave 0x%016llx, the field parse 0x%016llx, the checked one 0x%016llx%s",
                    static_cast<unsigned long long>(got), static_cast<unsigned long long>(want),
                    static_cast<unsigned long long>(checked), plain ? "" : ", marked no plain number");
      tally.firstMismatch = "'" + std::string(view) + "'" + bits;
    }
  }
  return tally;
}

}  // namespace orbitrax::support
