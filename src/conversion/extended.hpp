// Extended: the converter's arithmetic model, and the only place that touches
// rounding or fault detection. This comment is the contract of both backends;
// a build uses one of them, chosen when it is configured (ORBITRAX_ARITHMETIC,
// see arithmetic_backend.hpp):
//   x87   extended_x87.hpp   the x87 unit's own arithmetic (x86, x86-64)
//   soft  extended_soft.hpp  integer arithmetic only (any 64-bit machine),
//                            but for the read-outs on doubles below that
//                            are one IEEE double operation each: those take
//                            the machine's double unit where it is IEEE
//                            binary64 with no wider intermediates
// Both compute the same bits and raise the same faults at the same operation,
// so a record does not depend on the machine that converted it.
//
// A value is an extended number as the x87 unit stores it: a sign, a 15-bit
// exponent biased by 16383 and a 64-bit significand with an explicit integer
// bit, gradual underflow included (ExtendedBits, extended_bits.hpp, says
// which patterns are values). Every operation yields its exact result rounded
// once to 64 bits, to nearest with ties to even, over that exponent range
// (tiny results rounded once onto the subnormal grid); floor and trunc act on
// the extended value itself; a value is rounded to double or single only by
// an explicit store.
//
// The interface, the same in both backends:
//   Extended()                            +0
//   Extended(double), Extended(float),    the operand's value, exactly
//   Extended(std::int16_t), fromUnsigned(std::uint64_t),
//   fromInteger(std::int64_t)
//   bits(), fromBits(ExtendedBits)        the value's pattern and the value
//                                         of a pattern, both exact; fromBits
//                                         is constexpr (constants are
//                                         written as patterns) and raises
//                                         InternalError for a pattern that is
//                                         not canonical
//   a + b, a - b, a * b, a / b, sqrt(a)   rounded once, as above
//   -a, abs(a)                            exact, sign only
//   floor(a), trunc(a)                    exact; trunc(-0.5) is -0,
//                                         floor(-0.5) is -1, -0 stays -0
//   ==, <, >, <=, >=                      as values: -0 == +0
//   isZero(), signBit()
//   toDouble(), toSingle()                one rounding from 64 bits to 53 or
//                                         24, subnormals rounded once,
//                                         directly
//   toInt16()                             nearest integer, ties to even
//   doubleOverflowThreshold,              the smallest magnitudes the double
//   singleOverflowThreshold               and single stores refuse (patterns)
//   cheapProducts                         true where a product costs no
//                                         more than a mispredicted branch
//                                         (the x87 unit's fmul), so that a
//                                         computation may multiply by an
//                                         exact 1 rather than branch on
//                                         whether a factor is needed; a
//                                         hint of cost, never of value
// and two read-outs of doubles that are no operations on extended values
// and never fault:
//   truncatedInteger(double d)            trunc(d) as an std::int64_t for
//                                         |d| < 2^63; INT64_MIN for every
//                                         other d (-2^63, infinities, NaNs)
//   decimalQuotient(std::uint64_t m,      m / 10^k rounded once to double,
//                   int k)                nearest even, for m < 2^53 and
//                                         0 <= k <= 18 (InternalError for
//                                         other arguments): the one IEEE
//                                         double division of two exact
//                                         doubles, not a product of rounded
//                                         powers of ten
// and one sum of doubles, again no operation on extended values:
//   roundedSum(double a, double b)        a + b rounded once to double,
//                                         nearest even, for finite a and b
//                                         whose exact sum holds at most 64
//                                         significant bits and lies below
//                                         the double overflow threshold;
//                                         there the extended sum is exact,
//                                         so the result is the bits of
//                                         (E(a) + E(b)).toDouble(), and no
//                                         fault is raised or recorded. Other
//                                         arguments give a double of no
//                                         specified bits (or the fault of
//                                         that extended sum and store)
//   singleOfProduct(double a, double b)   a * b rounded once to single,
//                                         nearest even, subnormals
//                                         directly, for finite a and b
//                                         whose exact product holds at most
//                                         53 significant bits and lies below
//                                         the single overflow threshold;
//                                         there the extended product is
//                                         exact, so the result is the bits
//                                         of (E(a) * E(b)).toSingle(), and
//                                         no fault is raised or recorded.
//                                         Other arguments: as roundedSum
// and stored operations: an operation on extended values and its store to
// double in one, for every argument the bits of the evaluation named and
// its faults, at the same place (raised, or recorded by the unchecked
// twin); a backend may reach those bits by a shorter way where it has
// shown them the same:
//   storedDifference(double a, double b)  (E(a) - E(b)).toDouble()
//   storedQuotient(double a, double b)    (E(a) / E(b)).toDouble()
//   dayWithHours(std::int16_t n, float h) (E(n) + E(h) / E(24.0)).toDouble()
// and one pair of stores that a backend may give or decline:
//   threeHalvesPowers(double a, double k) a ThreeHalvesPowers
//                                         (extended_bits.hpp): either
//                                         declined (decided false), for
//                                         any arguments, or decided with
//                                         power the bits of
//                                         sqrt((E(a) * E(a)) * E(a)).toDouble()
//                                         and quotient those of
//                                         (E(k) / (sqrt(E(a)) * E(a))).toDouble(),
//                                         and then neither evaluation
//                                         faults; it raises and records
//                                         nothing. The caller evaluates
//                                         whatever it declines.
//
// Faults are raised at the operation, before anything after it runs:
//   x / 0 with x != 0        -> DivisionByZero
//   sqrt(x) with x < 0       -> IllegalFunctionCall   (sqrt(-0) is -0, no fault)
//   an infinite result       -> Overflow  (the rounded magnitude reaches 2^16384)
//   0 / 0, any other invalid -> Overflow
//   store beyond the range   -> Overflow (double, single: at the threshold;
//                               int16: the nearest integer outside
//                               -32768..32767)
// Underflow and inexact results raise nothing.
//
// Invariant: an Extended never holds an infinity or a NaN. The constructors
// take only finite values; every operation on finite operands either gives a
// finite result or raises.
//
// Unchecked operations. UncheckedExtended (Extended::Unchecked, the
// unchecked twin; `checked` tells the two apart) has the same interface and
// gives the same values, bit for bit, with one difference: a fault is not
// raised but recorded, in a record of the thread (the x87 unit's sticky
// exception flags; in the software backend a word kept the same way), and
// the operation goes on with a stand-in value of no specified bits (the x87
// unit's infinities and NaNs, the software backend's finite stand-ins),
// which every later unchecked operation accepts without harm. So a
// computation can run unchecked and test once, at its end (free functions,
// and static members of both twins):
//   recordedFaults()     the faults recorded since the last clear, as the
//                        bits kInvalidFault (0 / 0, sqrt of x < 0, a 16-bit
//                        store out of range), kDivisionByZeroFault and
//                        kOverflowFault (extended_bits.hpp); both backends
//                        record the same bits for the same operations
//   clearFaultRecord()   empties it (on x87 an fnclex, dozens of cycles: a
//                        computation that recorded nothing leaves the record
//                        empty, so it is cleared only after one that did)
// What the record means: start from an empty record and run unchecked
// operations. As long as none of them meets a fault, each gives exactly the
// result of its checked twin and the record stays empty. The first one that
// meets a fault (where its checked twin would raise) records it, and the
// record stays non-empty until the next clear. So an empty record at the end
// proves that the whole computation gave what the checked operations give,
// without a failure; a non-empty one says only that something failed (or
// that other x87 code of the thread set a flag): the kind and the place of
// the failure are those that a rerun through the checked operations raises.
// Every store happens at its real width (double, single, a 16-bit integer):
// only then is each overflow of a store recorded. A store, read-out or
// comparison of a value after a recorded fault may give anything of its
// type, never undefined behaviour.
// Ordering: recordedFaults() is ordered after every store to memory that
// comes before it; a result still held in a register may be computed after
// it. So a computation stores every result of its unchecked operations (the
// record, the working values) before it asks, and a result that reaches no
// output cannot make a fault that matters.
#pragma once

#include <concepts>
#include <cstdint>

#include "conversion/arithmetic_backend.hpp"
#include "conversion/extended_bits.hpp"

// Values enter and leave the model as IEEE doubles and singles, and the x87
// backend finds overflow by testing for infinities: a compiler allowed to
// reassociate, to contract or to assume that no infinity occurs would compute
// other values and miss faults.
#if defined(__FAST_MATH__)
#error "orbitrax's arithmetic model needs IEEE semantics: build without the fast-math options"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "orbitrax's arithmetic model detects overflow by testing for infinities: build without -ffinite-math-only"
#endif

#if ORBITRAX_ARITHMETIC_X87
#include "conversion/extended_x87.hpp"
#else
#include "conversion/extended_soft.hpp"
#endif

namespace orbitrax {

// The unchecked twin of a type (E::Unchecked; itself for an unchecked type).
template <class U>
concept ArithmeticModelTwin = !U::checked && std::same_as<typename U::Unchecked, U>;

// The interface above, as the compiler checks it, for the checked and the
// unchecked operations alike.
template <class E>
concept ArithmeticModel = requires(E a, E b, ExtendedBits pattern, double d, float f, std::int16_t i,
                                   std::uint64_t u, std::int64_t n, int k) {
  E();
  E(d);
  E(f);
  E(i);
  { E::fromUnsigned(u) } -> std::same_as<E>;
  { E::fromInteger(n) } -> std::same_as<E>;
  { E::truncatedInteger(d) } -> std::same_as<std::int64_t>;
  { E::decimalQuotient(u, k) } -> std::same_as<double>;
  { E::roundedSum(d, d) } -> std::same_as<double>;
  { E::singleOfProduct(d, d) } -> std::same_as<float>;
  { E::storedDifference(d, d) } -> std::same_as<double>;
  { E::storedQuotient(d, d) } -> std::same_as<double>;
  { E::dayWithHours(i, f) } -> std::same_as<double>;
  { E::threeHalvesPowers(d, d) } -> std::same_as<ThreeHalvesPowers>;
  { E::checked } -> std::convertible_to<bool>;
  { E::recordedFaults() } -> std::same_as<std::uint8_t>;
  E::clearFaultRecord();
  requires ArithmeticModelTwin<typename E::Unchecked>;
  { a.bits() } -> std::same_as<ExtendedBits>;
  { E::fromBits(pattern) } -> std::same_as<E>;
  { a + b } -> std::same_as<E>;
  { a - b } -> std::same_as<E>;
  { a * b } -> std::same_as<E>;
  { a / b } -> std::same_as<E>;
  { -a } -> std::same_as<E>;
  { sqrt(a) } -> std::same_as<E>;
  { floor(a) } -> std::same_as<E>;
  { trunc(a) } -> std::same_as<E>;
  { abs(a) } -> std::same_as<E>;
  { a == b } -> std::same_as<bool>;
  { a < b } -> std::same_as<bool>;
  { a > b } -> std::same_as<bool>;
  { a <= b } -> std::same_as<bool>;
  { a >= b } -> std::same_as<bool>;
  { a.isZero() } -> std::same_as<bool>;
  { a.signBit() } -> std::same_as<bool>;
  { a.toDouble() } -> std::same_as<double>;
  { a.toSingle() } -> std::same_as<float>;
  { a.toInt16() } -> std::same_as<std::int16_t>;
  { E::cheapProducts } -> std::convertible_to<bool>;
  requires E::doubleOverflowThreshold == kDoubleOverflowThreshold;
  requires E::singleOverflowThreshold == kSingleOverflowThreshold;
};

#if ORBITRAX_ARITHMETIC_X87
using Extended = x87::Extended;
using UncheckedExtended = x87::UncheckedExtended;
using x87::clearFaultRecord;
using x87::recordedFaults;
#else
using Extended = soft::Extended;
using UncheckedExtended = soft::UncheckedExtended;
using soft::clearFaultRecord;
using soft::recordedFaults;
#endif

static_assert(ArithmeticModel<Extended> && Extended::checked);
static_assert(ArithmeticModel<UncheckedExtended> && !UncheckedExtended::checked);

}  // namespace orbitrax
