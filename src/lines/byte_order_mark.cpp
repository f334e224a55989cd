#include "lines/byte_order_mark.hpp"

#include <algorithm>
#include <cstring>

namespace orbitrax {
namespace {

// How many of the first bytes (at most three) are the mark's.
std::size_t markBytes(const std::uint8_t* bytes, std::size_t count) noexcept {
  std::size_t n = 0;
  while (n < count && n < kUtf8ByteOrderMark.size() && bytes[n] == kUtf8ByteOrderMark[n]) ++n;
  return n;
}

}  // namespace

std::size_t ByteOrderMarkSkipper::firstRead(std::uint8_t* buffer, std::size_t count) {
  if (state_ == State::GivingHeld) return giveHeld(buffer, count);
  std::size_t n = source_.readSome(buffer, count);
  const std::size_t matched = markBytes(buffer, n);
  if (matched == kUtf8ByteOrderMark.size()) {
    skipped_ = true;
    state_ = State::Passing;
    n -= matched;
    if (n == 0) return source_.readSome(buffer, count);
    std::memmove(buffer, buffer + matched, n);
    return n;
  }
  if (matched < n || n == 0) {  // not the mark, or no byte at all
    state_ = State::Passing;
    return n;
  }
  // Fewer than three bytes, all of them the mark's start.
  std::copy_n(buffer, n, held_.begin());
  heldCount_ = n;
  while (heldCount_ < held_.size()) {
    const std::size_t more = source_.readSome(held_.data() + heldCount_, held_.size() - heldCount_);
    if (more == 0) break;
    heldCount_ += more;
    if (markBytes(held_.data(), heldCount_) < heldCount_) break;
  }
  if (markBytes(held_.data(), heldCount_) == kUtf8ByteOrderMark.size()) {
    skipped_ = true;
    state_ = State::Passing;
    return source_.readSome(buffer, count);
  }
  state_ = State::GivingHeld;
  return giveHeld(buffer, count);
}

std::size_t ByteOrderMarkSkipper::giveHeld(std::uint8_t* buffer, std::size_t count) noexcept {
  const std::size_t n = std::min(count, heldCount_ - heldGiven_);
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(heldGiven_), n, buffer);
  heldGiven_ += n;
  if (heldGiven_ == heldCount_) state_ = State::Passing;
  return n;
}

}  // namespace orbitrax
