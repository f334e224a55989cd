// The out-of-line copies of the software arithmetic's cold paths; see
// extended_soft.hpp.
#include "conversion/extended_soft.hpp"

namespace orbitrax::soft::detail {

template <class Faults>
ExtendedBits roundOutsideNormalRangeOutOfLine(bool sign, int exp, std::uint64_t sig, std::uint64_t extra) {
  return roundOutsideNormalRange<Faults>(sign, exp, sig, extra);
}

template <class Faults>
ExtendedBits addGeneralOutOfLine(ExtendedBits a, ExtendedBits b) {
  return addGeneral<Faults>(a, b);
}

template <class Wide, class Faults>
ExtendedBits multiplyWithTinyOperandOutOfLine(ExtendedBits a, ExtendedBits b) {
  return multiplyWithTinyOperand<Wide, Faults>(a, b);
}

template <class Wide, class Faults>
ExtendedBits divideWithTinyOperandOutOfLine(ExtendedBits a, ExtendedBits b) {
  return divideWithTinyOperand<Wide, Faults>(a, b);
}

#define ORBITRAX_COLD_PATHS(Wide, Faults)                                                 \
  template ExtendedBits multiplyWithTinyOperandOutOfLine<Wide, Faults>(ExtendedBits, ExtendedBits); \
  template ExtendedBits divideWithTinyOperandOutOfLine<Wide, Faults>(ExtendedBits, ExtendedBits);

template ExtendedBits roundOutsideNormalRangeOutOfLine<RaiseFaults>(bool, int, std::uint64_t, std::uint64_t);
template ExtendedBits roundOutsideNormalRangeOutOfLine<RecordFaults>(bool, int, std::uint64_t, std::uint64_t);
template ExtendedBits addGeneralOutOfLine<RaiseFaults>(ExtendedBits, ExtendedBits);
template ExtendedBits addGeneralOutOfLine<RecordFaults>(ExtendedBits, ExtendedBits);
ORBITRAX_COLD_PATHS(wide::Portable, RaiseFaults)
ORBITRAX_COLD_PATHS(wide::Portable, RecordFaults)
#if defined(__SIZEOF_INT128__)
ORBITRAX_COLD_PATHS(wide::Native, RaiseFaults)
ORBITRAX_COLD_PATHS(wide::Native, RecordFaults)
#endif
#undef ORBITRAX_COLD_PATHS

}  // namespace orbitrax::soft::detail
