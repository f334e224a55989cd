// A UTF-8 byte-order mark (EF BB BF) at the very start of a list is no list
// data: an editor that writes one puts it before the first line's name, and
// read as data it would shift every column of that line. The mark is taken
// out of the bytes the line reader gets, so that the list converts exactly
// as without it, its columns and line numbers counted as without it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lines/byte_source.hpp"

namespace orbitrax {

inline constexpr std::array<std::uint8_t, 3> kUtf8ByteOrderMark = {0xEF, 0xBB, 0xBF};

// The bytes of a source from its start, a byte-order mark at the very
// start left out. The first read tells: when it gives three bytes or more,
// or a byte that is not the mark's, no further read is needed; only a
// source whose first reads give fewer bytes, all of them the mark's start,
// is read a few bytes at a time until it tells. A source that ends inside
// the mark's bytes gives them as data.
class ByteOrderMarkSkipper final : public ByteSource {
 public:
  explicit ByteOrderMarkSkipper(ByteSource& source) noexcept : source_(source) {}
  ByteOrderMarkSkipper(const ByteOrderMarkSkipper&) = delete;
  ByteOrderMarkSkipper& operator=(const ByteOrderMarkSkipper&) = delete;

  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    if (state_ == State::Passing) [[likely]]
      return source_.readSome(buffer, count);
    return firstRead(buffer, count);
  }

  // Whether the source began with the mark; known once a read has returned.
  bool skipped() const noexcept { return skipped_; }

 private:
  enum class State : std::uint8_t { Looking, GivingHeld, Passing };

  std::size_t firstRead(std::uint8_t* buffer, std::size_t count);
  std::size_t giveHeld(std::uint8_t* buffer, std::size_t count) noexcept;

  ByteSource& source_;
  State state_ = State::Looking;
  bool skipped_ = false;
  std::array<std::uint8_t, 3> held_{};  // the mark's start, read while telling
  std::size_t heldCount_ = 0;
  std::size_t heldGiven_ = 0;
};

}  // namespace orbitrax
