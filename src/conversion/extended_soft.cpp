// The out-of-line copies of the software arithmetic's cold paths; see
// extended_soft.hpp.
#include "conversion/extended_soft.hpp"

namespace orbitrax::soft::detail {

// Keeps the rare branches of add, multiply, divide and rounding out of the inlined hot paths: each
// wrapper rebuilds its operands from registers and forwards to the header's inline kernel, so
// run-time and constant-evaluated results agree bit for bit. The explicit instantiations at the
// end supply the symbols that callers link against.
template <class Faults>
ExtendedBits roundOutsideNormalRangeOutOfLine(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  return roundOutsideNormalRange<Faults>(sign, exp, sig, extra);
}

template <class Faults>
ExtendedBits addGeneralOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand, bool bSign,
                                 std::uint16_t bExponent, std::uint64_t bSignificand) {
  // b's sign must already be flipped for a subtraction. At distance 64, 1 + 2^-64 is an exact tie
  // and stays 1.
  return addGeneral<Faults>(ExtendedBits{aSign, aExponent, aSignificand}, ExtendedBits{bSign, bExponent, bSignificand});
}

template <class Wide, class Faults>
ExtendedBits multiplyWithTinyOperandOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand,
                                              bool bSign, std::uint16_t bExponent, std::uint64_t bSignificand) {
  // The smallest subnormal normalises to exponent -62; times 1.0, roundTiny shifts it right by 63,
  // back to significand 1.
  return multiplyWithTinyOperand<Wide, Faults>(ExtendedBits{aSign, aExponent, aSignificand},
                                               ExtendedBits{bSign, bExponent, bSignificand});
}

// Requires b nonzero, which operator/ checks first: normalising a zero significand would shift by
// 64.
template <class Wide, class Faults>
ExtendedBits divideWithTinyOperandOutOfLine(bool aSign, std::uint16_t aExponent, std::uint64_t aSignificand,
                                            bool bSign, std::uint16_t bExponent, std::uint64_t bSignificand) {
  return divideWithTinyOperand<Wide, Faults>(ExtendedBits{aSign, aExponent, aSignificand},
                                             ExtendedBits{bSign, bExponent, bSignificand});
}

// The operands' fields, as the cold paths take them.
#define ORBITRAX_OPERAND_FIELDS bool, std::uint16_t, std::uint64_t, bool, std::uint16_t, std::uint64_t
// These two need one copy per pair of policies, since their kernels also depend on Wide.
#define ORBITRAX_COLD_PATHS(Wide, Faults)                                                                      \
  template ExtendedBits multiplyWithTinyOperandOutOfLine<Wide, Faults>(ORBITRAX_OPERAND_FIELDS);             \
  template ExtendedBits divideWithTinyOperandOutOfLine<Wide, Faults>(ORBITRAX_OPERAND_FIELDS);

// A new Faults policy needs its own lines here, or its run-time calls fail to link.
template ExtendedBits roundOutsideNormalRangeOutOfLine<RaiseFaults>(bool, int, std::uint64_t, std::uint64_t);
template ExtendedBits roundOutsideNormalRangeOutOfLine<RecordFaults>(bool, int, std::uint64_t, std::uint64_t);
template ExtendedBits addGeneralOutOfLine<RaiseFaults>(ORBITRAX_OPERAND_FIELDS);
template ExtendedBits addGeneralOutOfLine<RecordFaults>(ORBITRAX_OPERAND_FIELDS);
// Portable is instantiated even where Native exists, so BasicExtended<Portable> links on every
// machine.
ORBITRAX_COLD_PATHS(wide::Portable, RaiseFaults)
ORBITRAX_COLD_PATHS(wide::Portable, RecordFaults)
#if defined(__SIZEOF_INT128__)
ORBITRAX_COLD_PATHS(wide::Native, RaiseFaults)
ORBITRAX_COLD_PATHS(wide::Native, RecordFaults)
#endif
#undef ORBITRAX_COLD_PATHS
#undef ORBITRAX_OPERAND_FIELDS

}  // namespace orbitrax::soft::detail
