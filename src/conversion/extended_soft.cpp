// The out-of-line copies of the software arithmetic's cold paths; see
// extended_soft.hpp.
#include "conversion/extended_soft.hpp"

namespace orbitrax::soft::detail {

ExtendedBits roundOutsideNormalRangeOutOfLine(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  return roundOutsideNormalRange(sign, exp, sig, extra);
}

template <class Wide>
ExtendedBits multiplyWithTinyOperandOutOfLine(ExtendedBits a, ExtendedBits b) {
  return multiplyWithTinyOperand<Wide>(a, b);
}

template <class Wide>
ExtendedBits divideWithTinyOperandOutOfLine(ExtendedBits a, ExtendedBits b) {
  return divideWithTinyOperand<Wide>(a, b);
}

template ExtendedBits multiplyWithTinyOperandOutOfLine<wide::Portable>(ExtendedBits, ExtendedBits);
template ExtendedBits divideWithTinyOperandOutOfLine<wide::Portable>(ExtendedBits, ExtendedBits);
#if defined(__SIZEOF_INT128__)
template ExtendedBits multiplyWithTinyOperandOutOfLine<wide::Native>(ExtendedBits, ExtendedBits);
template ExtendedBits divideWithTinyOperandOutOfLine<wide::Native>(ExtendedBits, ExtendedBits);
#endif

}  // namespace orbitrax::soft::detail
