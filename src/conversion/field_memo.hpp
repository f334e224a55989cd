// A memo of the fields that real orbit lists repeat from line to line: the
// epoch (one for a whole list, or for long runs of it) and the slope
// parameter (mostly one default value). For each of them it keeps the text
// the field last held and the value that text gave; a line whose field holds
// the same bytes takes the value without parsing it again.
//
// The parse and the holding as single are pure functions of the field's
// bytes, so a remembered value is exactly what a fresh parse would give.
// Only a value that was given is remembered: a text whose parse or holding
// raised a failure is never taken into the memo, so the same text on a
// later line fails again, and a failure leaves the memo as it was. A line
// read unchecked remembers plain numbers alone (LineValues::plainFields),
// so that a text the memo gives needs no look for what the parse ignored;
// a checked rerun that remembered others leaves an empty memo behind.
//
// Only texts of the field's full width are remembered (every field of a line
// that reaches column 127); a field cut short by the end of its line is
// parsed as it is. The other fields almost never repeat in real lists: a memo
// of them would cost a comparison and a copy on every line and save nothing.
//
// The memo keeps the epoch's Julian Day in the same way: julianDayFromDate is
// a pure function of the three singles, so the last epoch's day, month and
// year (compared bit for bit, so -0 is not +0) and the Julian Day they gave
// stand for a new computation.
//
// Shown by fuzz_convert_lines (any lines one after another, in order,
// reversed and repeated: every outcome as on its own), the parts fixture and
// lines of tests/proofs/prove_unchecked_lines.cpp (lines carried from one to
// the next, memo included) and the suite's FieldMemo tests.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/asteroid_columns.hpp"

namespace orbitrax {

// The last full-width text of one field and the value it gave.
template <AsteroidField field, typename Value>
class FieldMemoSlot {
 public:
  static constexpr std::size_t kWidth = columnsOf(field).width;
  static_assert(kWidth <= 8, "the text is kept as the bytes of one 64-bit word");

  // find: the value a text gave before.
  //
  // Returns: the remembered value when text is the remembered text (of the
  //          full width, the same bytes); nullptr otherwise, and for an
  //          empty slot.
  const Value* find(std::string_view text) const {
    if (state_ == kHolds && text.size() == kWidth && text_ == bytesOf(text)) return &value_;
    return nullptr;
  }
  // remember: the value a text gave, for the next find.
  //
  // Requires: value is what the field's parse and holding gave for text.
  // Returns:  the slot holds text and value when text has the full width;
  //           a shorter text leaves the slot as it was.
  void remember(std::string_view text, Value value) {
    if (text.size() != kWidth) return;
    text_ = bytesOf(text);
    value_ = value;
    state_ = kHolds;
  }

 private:
  // The state of a slot that holds a text: any other byte is an empty slot.
  // Neither zero (a value-initialised slot) nor all ones: fuzz_convert_line
  // converts lines with working values whose every byte is 0xFF, memo
  // included (its dirty run, also replayed in every test run), and such a
  // slot must find nothing, or a text of 0xFF bytes would take a NaN.
  static constexpr std::uint8_t kHolds = 0x5A;

  // The kWidth bytes of a full-width text, the rest of the word zero: one
  // comparison of words compares the texts. Loads of 8, 4, 2 and 1 bytes put
  // together in registers: a wide load of bytes just stored narrow would
  // wait for the stores.
  static std::uint64_t bytesOf(std::string_view text) {
    std::uint64_t bytes = 0;
    std::size_t at = 0;
    unsigned shift = 0;
    auto take = [&]<class U>(U) {
      U u;
      std::memcpy(&u, text.data() + at, sizeof u);
      bytes |= std::uint64_t{u} << shift;
      at += sizeof u;
      shift += 8 * sizeof u;
    };
    if constexpr (kWidth == 8) take(std::uint64_t{});
    if constexpr ((kWidth & 4) != 0) take(std::uint32_t{});
    if constexpr ((kWidth & 2) != 0) take(std::uint16_t{});
    if constexpr ((kWidth & 1) != 0) take(std::uint8_t{});
    return bytes;
  }

  std::uint64_t text_ = 0;
  Value value_{};
  std::uint8_t state_ = 0;
};

// The last epoch (day, month, year) and the Julian Day it gave.
class EpochMemo {
 public:
  // find: the Julian Day an epoch gave before.
  //
  // Returns: the remembered Julian Day when day, month and year are the
  //          remembered epoch's, bit for bit (so -0 is not +0); nullptr
  //          otherwise, and for an empty memo.
  const double* find(float day, float month, float year) const {
    if (state_ == kHolds && dayAndMonth_ == pair(day, month) && year_ == std::bit_cast<std::uint32_t>(year))
      return &julianDay_;
    return nullptr;
  }
  // remember: the Julian Day an epoch gave, for the next find.
  //
  // Requires: julianDay is julianDayFromDate(day, month, year).
  void remember(float day, float month, float year, double julianDay) {
    dayAndMonth_ = pair(day, month);
    year_ = std::bit_cast<std::uint32_t>(year);
    julianDay_ = julianDay;
    state_ = kHolds;
  }

 private:
  static std::uint64_t pair(float day, float month) {
    return (std::uint64_t{std::bit_cast<std::uint32_t>(month)} << 32) | std::bit_cast<std::uint32_t>(day);
  }
  static constexpr std::uint8_t kHolds = 0x5A;  // anything else: empty (as FieldMemoSlot's)

  // The bit patterns of the epoch's singles.
  std::uint64_t dayAndMonth_ = 0;
  std::uint32_t year_ = 0;
  double julianDay_ = 0.0;
  std::uint8_t state_ = 0;
};

struct FieldMemo {
  FieldMemoSlot<AsteroidField::epochYear, float> epochYear;
  FieldMemoSlot<AsteroidField::epochMonth, float> epochMonth;
  FieldMemoSlot<AsteroidField::epochDay, float> epochDay;
  FieldMemoSlot<AsteroidField::copiedSingle2, float> copiedSingle2;
  EpochMemo epochJulianDay;

  // slotOf<field>: the slot of a field the memo remembers.
  //
  // Returns: a pointer to field's slot; nullptr (of type std::nullptr_t, so
  //          that a reading can tell at compile time) for every other field.
  template <AsteroidField field>
  constexpr auto slotOf() {
    using F = AsteroidField;
    if constexpr (field == F::epochYear) return &epochYear;
    else if constexpr (field == F::epochMonth) return &epochMonth;
    else if constexpr (field == F::epochDay) return &epochDay;
    else if constexpr (field == F::copiedSingle2) return &copiedSingle2;
    else return nullptr;
  }
};

}  // namespace orbitrax
