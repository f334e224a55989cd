// Operands for comparing two backends of the arithmetic model operation by
// operation, biased to the places where rounding and fault detection are
// hard, and the outcome of one operation on any backend, as bits.
//
// Shared by the differential test (tests/conversion) and the tools that run
// the same cases at length (tests/proofs/soak_extended.cpp) or digest their
// results to compare machines (tests/proofs/digest_extended.cpp). A case is
// a function of (operation, seed, index) only, so a mismatch reported by any
// of them can be replayed alone.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/failure.hpp"
#include "conversion/extended_bits.hpp"
#include "conversion/extended_soft.hpp"

namespace orbitrax::support {

enum class Operation : std::uint8_t {
  Add,
  Subtract,
  Multiply,
  Divide,
  Sqrt,
  Floor,
  Trunc,
  ToDouble,
  ToSingle,
  ToInt16,
  Compare,
  FromDouble,
  FromSingle,
  FromInteger,
  FromInteger64,     // fromInteger(std::int64_t)
  TruncatedInteger,  // truncatedInteger(double)
  DecimalQuotient,   // decimalQuotient(m, k)
  StoredDifference,  // storedDifference(a, b)
  StoredQuotient,    // storedQuotient(a, b)
  DayWithHours,      // dayWithHours(wholeDay, hours)
  ThreeHalvesPowers,  // threeHalvesPowers(a, k), and what it declines evaluated
  // The unchecked twins of the operations that can fault, in the order of
  // their checked twins above: the fault record they leave, the result when
  // they record nothing, and whether that agrees with the checked twin.
  UncheckedAdd,
  UncheckedSubtract,
  UncheckedMultiply,
  UncheckedDivide,
  UncheckedSqrt,
  UncheckedToDouble,
  UncheckedToSingle,
  UncheckedToInt16,
  UncheckedStoredDifference,
  UncheckedStoredQuotient,
  UncheckedDayWithHours,
};
inline constexpr int kOperationCount = 32;
inline constexpr const char* kOperationNames[kOperationCount] = {
    "add",          "subtract",          "multiply",          "divide",          "sqrt",
    "floor",        "trunc",             "toDouble",          "toSingle",        "toInt16",
    "compare",      "fromDouble",        "fromSingle",        "fromInteger",     "fromInteger64",
    "truncInteger", "decimalQuotient",   "storedDifference",  "storedQuotient",  "dayWithHours",
    "threeHalvesPowers",
    "uncheckedAdd",      "uncheckedSubtract", "uncheckedMultiply", "uncheckedDivide", "uncheckedSqrt",
    "uncheckedToDouble", "uncheckedToSingle", "uncheckedToInt16",  "uncheckedStoredDifference",
    "uncheckedStoredQuotient", "uncheckedDayWithHours",
};

constexpr bool isUnchecked(Operation op) { return op >= Operation::UncheckedAdd; }

// The checked twin of an unchecked operation (the operation itself for a
// checked one).
constexpr Operation checkedTwin(Operation op) {
  switch (op) {
    case Operation::UncheckedAdd: return Operation::Add;
    case Operation::UncheckedSubtract: return Operation::Subtract;
    case Operation::UncheckedMultiply: return Operation::Multiply;
    case Operation::UncheckedDivide: return Operation::Divide;
    case Operation::UncheckedSqrt: return Operation::Sqrt;
    case Operation::UncheckedToDouble: return Operation::ToDouble;
    case Operation::UncheckedToSingle: return Operation::ToSingle;
    case Operation::UncheckedToInt16: return Operation::ToInt16;
    case Operation::UncheckedStoredDifference: return Operation::StoredDifference;
    case Operation::UncheckedStoredQuotient: return Operation::StoredQuotient;
    case Operation::UncheckedDayWithHours: return Operation::DayWithHours;
    default: return op;
  }
}

// splitmix64: every output a bijective mix of a counter, so case i of a
// seed is computed without the cases before it.
class Rng {
 public:
  explicit Rng(std::uint64_t state) : state_(state) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for small n (the bias of the modulo is irrelevant here).
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool coin() { return (next() & 1u) != 0; }

 private:
  std::uint64_t state_;
};

inline Rng caseRng(Operation op, std::uint64_t seed, std::uint64_t index) {
  Rng mix(seed ^ (static_cast<std::uint64_t>(op) << 56));
  return Rng(mix.next() ^ (index * 0xD1B54A32D192ED03ull));
}

// A canonical pattern for sign * sig * 2^(exp - 16446): exp below 1 gives
// the subnormal (or zero) with that sig shifted right, exp above 0x7FFE is
// clamped to 0x7FFE.
inline ExtendedBits pattern(bool sign, int exp, std::uint64_t sig) {
  if (sig == 0) return ExtendedBits{sign, 0, 0};
  while ((sig & kExtendedIntegerBit) == 0 && exp > 1) {
    sig <<= 1;
    --exp;
  }
  if (exp < 1) {
    const int shift = 1 - exp;
    sig = shift >= 64 ? 0 : sig >> shift;
    exp = 1;
  }
  if (exp > kExtendedMaxExponent) exp = kExtendedMaxExponent;
  if (sig == 0) return ExtendedBits{sign, 0, 0};
  if ((sig & kExtendedIntegerBit) == 0) return ExtendedBits{sign, 0, sig};
  return ExtendedBits{sign, static_cast<std::uint16_t>(exp), sig};
}

// A 64-bit significand (bit 63 set) of one of the hard shapes.
inline std::uint64_t significand(Rng& rng) {
  const std::uint64_t top = kExtendedIntegerBit;
  switch (rng.below(8)) {
    case 0:
    case 1:
      return top | rng.next();
    case 2: {
      // k significant bits, the lowest of them set: products of two such
      // with k1 + k2 = 65 or 66 are exact ties or next to them.
      const int k = rng.between(1, 64);
      const std::uint64_t v = (rng.next() >> (64 - k)) | 1u | (std::uint64_t{1} << (k - 1));
      return v << (64 - k);
    }
    case 3: {
      // A run of ones or zeros below a random head.
      const int k = rng.between(1, 63);
      const std::uint64_t head = (top | rng.next()) & ~((std::uint64_t{1} << k) - 1);
      return rng.coin() ? head | ((std::uint64_t{1} << k) - 1) : head;
    }
    case 4:
      // At or just above 2^63, or at or just below 2^64.
      return rng.coin() ? top + static_cast<std::uint64_t>(rng.below(4))
                        : ~std::uint64_t{0} - static_cast<std::uint64_t>(rng.below(4));
    case 5: {
      // A midpoint of a coarser grid (bit k-1 set, below it zero), nudged.
      const int k = rng.between(2, 63);
      const std::uint64_t head = (top | rng.next()) & ~((std::uint64_t{1} << k) - 1);
      return (head | (std::uint64_t{1} << (k - 1))) + static_cast<std::uint64_t>(rng.between(-2, 2));
    }
    default: {
      // The top k bits random, the rest zero.
      const int k = rng.between(1, 64);
      return (top | rng.next()) & ~(k == 64 ? 0 : (~std::uint64_t{0} >> k));
    }
  }
}

inline std::uint64_t canonicalTop(std::uint64_t sig) { return sig | kExtendedIntegerBit; }

// A biased exponent (of the exp - 16446 reading, may be below 1) from one of
// the interesting ranges.
inline int exponent(Rng& rng) {
  switch (rng.below(6)) {
    case 0: return rng.between(-70, 70);                                   // subnormal and near
    case 1: return rng.between(kExtendedMaxExponent - 70, kExtendedMaxExponent);  // near overflow
    case 2: return rng.between(kExtendedBias - 1100, kExtendedBias - 1000);       // double subnormals
    case 3: return rng.between(kExtendedBias - 160, kExtendedBias - 120);         // single subnormals
    case 4: return rng.between(kExtendedBias - 80, kExtendedBias + 80);
    default: return rng.between(1, kExtendedMaxExponent);
  }
}

// A 64-bit significand A (bit 63 set) whose root for the exponent's parity
// odd (squareRoot: sqrt(n) for n = A 2^(63 + odd)) lies near a midpoint of
// the root's grid: n = R^2 + R - c for an integer R, so that sqrt(n) is
// about R + 1/2 - (c + 1/4) / (2R + 1), within about |c| 2^-64 of R + 1/2.
// c is even; R solves R^2 + R = c modulo 2^(63 + odd) bit by bit (raising
// R by 2^i adds 2^i (2R + 1) + 2^2i to R^2 + R, and 2R + 1 is odd, so each
// bit of R clears one bit more), taken as the solution or its twin -1 - R
// in the range where A has 64 bits. Returns 0 when neither lies there.
inline std::uint64_t halfwayRootSignificand(bool odd, std::int64_t c) {
  const int m = odd ? 64 : 63;
  const auto target = static_cast<std::uint64_t>(c);
  std::uint64_t r = 0;
  for (int i = 1; i < m; ++i) {
    if (((r * r + r - target) >> i) & 1u) r |= std::uint64_t{1} << i;
  }
  const std::uint64_t mask = odd ? ~std::uint64_t{0} : (std::uint64_t{1} << 63) - 1;
  for (std::uint64_t root : {r, ~r & mask}) {
    if (!odd) root |= std::uint64_t{1} << 63;  // R in [2^63, 2^64)
    // n = R^2 + R - c in 128 bits, then A = n / 2^m (exact).
    const soft::wide::U128 square = soft::wide::Portable::multiply(root, root);
    soft::wide::U128 n = soft::wide::add(square, soft::wide::U128{0, root});
    n = soft::wide::sub(n, soft::wide::U128{c < 0 ? ~std::uint64_t{0} : 0, target});
    const std::uint64_t a = odd ? n.hi : (n.hi << 1) | (n.lo >> 63);
    const bool fits = odd ? (n.hi >> 63) != 0 : (n.hi >> 62) == 1;
    if (fits) return a;
  }
  return 0;
}

// The random draws of one case are sequenced statement by statement (never
// two in the arguments of one call, whose order of evaluation varies between
// compilers), so that every machine generates the same cases.
inline ExtendedBits anyNonzero(Rng& rng) {
  const bool sign = rng.coin();
  const int exp = exponent(rng);
  return pattern(sign, exp, significand(rng));
}

inline ExtendedBits anyValue(Rng& rng) {
  if (rng.below(64) == 0) return ExtendedBits{rng.coin(), 0, 0};
  return anyNonzero(rng);
}

// The significand one unit of the last place away from x, in either
// direction (x nonzero), or x itself.
inline ExtendedBits nudge(ExtendedBits x, int units) {
  if (x.significand == 0) return x;
  std::uint64_t sig = x.significand + static_cast<std::uint64_t>(units);
  int exp = x.exponent == 0 ? 1 : x.exponent;
  if (units > 0 && sig < x.significand) return x;  // carry past 2^64: leave it
  if (units < 0 && sig > x.significand) return x;
  return pattern(x.sign, exp, sig);
}

struct Operands {
  ExtendedBits a;
  ExtendedBits b;
};

// b with an exponent at a fixed distance below (or near) a's.
inline ExtendedBits partnerForSum(Rng& rng, ExtendedBits a) {
  const int ea = a.exponent == 0 ? 1 : a.exponent;
  int d;
  switch (rng.below(5)) {
    case 0: d = rng.between(0, 3); break;
    case 1: d = rng.between(60, 68); break;
    case 2: d = rng.between(-3, 130); break;
    case 3: {
      // Cancellation: a's own significand nudged, same or next exponent.
      ExtendedBits b = nudge(a, rng.between(-4, 4));
      if (rng.coin()) {
        const int exp = (b.exponent == 0 ? 1 : b.exponent) - rng.below(2);
        const std::uint64_t flips = rng.next();
        b = pattern(b.sign, exp, b.significand ^ (flips >> rng.between(1, 63)));
      }
      b.sign = rng.coin();
      return b;
    }
    default: return anyValue(rng);
  }
  const bool sign = rng.coin();
  return pattern(sign, ea - d, significand(rng));
}

// A double near the places where truncation to an integer is hard: whole
// numbers and their neighbours (a unit of the last place either side,
// halves), the ends of the 64-bit range, values below 1, and any pattern at
// all (infinities and NaNs included).
inline std::uint64_t doubleForTruncation(Rng& rng) {
  const std::uint64_t sign = rng.coin() ? 0x8000'0000'0000'0000u : 0u;
  switch (rng.below(5)) {
    case 0:
    case 1: {
      // A whole number of 1 to 66 bits, or half way past one, then a unit of
      // the last place either side: the exponent e of its top bit, random
      // fraction bits, those below the units cleared (and the half's set).
      const int e = rng.between(0, 65);
      std::uint64_t fraction = rng.next() >> 12;
      if (e < 52) {
        fraction &= ~((std::uint64_t{1} << (52 - e)) - 1);
        if (rng.coin()) fraction |= std::uint64_t{1} << (51 - e);
      }
      const std::uint64_t raw = (static_cast<std::uint64_t>(1023 + e) << 52) | fraction;
      return sign | (raw + static_cast<std::uint64_t>(rng.between(-1, 1)));
    }
    case 2: {
      // 2^62, 2^63 and 2^64, a few units either side.
      const std::uint64_t edge = (static_cast<std::uint64_t>(1023 + rng.between(62, 64)) << 52);
      return sign | (edge + static_cast<std::uint64_t>(rng.between(-3, 3)));
    }
    case 3: {
      // Below 1: a fraction, a subnormal or a zero.
      const int exponent = rng.coin() ? rng.between(1000, 1022) : rng.between(0, 2);
      return sign | (static_cast<std::uint64_t>(exponent) << 52) | (rng.next() >> 12);
    }
    default: return rng.next();
  }
}

// A double's bits: sign, biased exponent field, fraction.
inline std::uint64_t doubleBits(bool negative, int exponentField, std::uint64_t fraction) {
  return (negative ? 0x8000'0000'0000'0000u : 0u) | (static_cast<std::uint64_t>(exponentField) << 52) |
         (fraction & 0x000F'FFFF'FFFF'FFFFu);
}

// A fraction of the shapes that make roundings hard (significand(), its
// top 52 bits below the implicit one).
inline std::uint64_t doubleFraction(Rng& rng) { return significand(rng) >> 11; }

// A nonzero double of a biased exponent field in [lo, hi] (0 gives a
// subnormal), or now and then a zero or a subnormal. Never an infinity or a
// NaN: the model takes finite operands only.
inline std::uint64_t doubleOperand(Rng& rng, int lo, int hi) {
  switch (rng.below(64)) {
    case 0: return doubleBits(rng.coin(), 0, 0);
    case 1: {
      const bool negative = rng.coin();
      const std::uint64_t bits = rng.next();
      return doubleBits(negative, 0, bits >> rng.between(12, 63));
    }
    default: break;
  }
  const bool negative = rng.coin();
  const int field = rng.between(lo, hi);
  return doubleBits(negative, field, doubleFraction(rng));
}

// Operands of the stored operations on doubles: a and b as raw bits in the
// significands. A difference meets its operands at every distance of their
// exponents (0 to 70 places), in cancellation, at both ends of the range;
// a quotient anywhere in the normal range, at its ends, next to powers of
// two and exactly. Random significands put about one case in 2^11 where
// the two roundings of the extended operation differ from one.
inline Operands storedOperands(Operation op, Rng& rng) {
  const auto pack = [](std::uint64_t a, std::uint64_t b) {
    return Operands{ExtendedBits{false, 0, a}, ExtendedBits{false, 0, b}};
  };
  int ea;
  switch (rng.below(8)) {
    case 0: ea = rng.between(1, 80); break;               // subnormal results
    case 1: ea = rng.between(0x7FE - 80, 0x7FE); break;   // overflow
    default: ea = rng.between(1023 - 80, 1023 + 80); break;
  }
  const std::uint64_t a = doubleOperand(rng, ea, ea);
  if (op == Operation::StoredDifference) {
    if (rng.below(4) == 0) {
      // Cancellation: a's bits nudged, the exponent the same or one less
      // (a normal a stays finite), the same sign.
      std::uint64_t b = a + static_cast<std::uint64_t>(rng.between(-4, 4));
      if (rng.coin() && ((a >> 52) & 0x7FF) > 1) b -= std::uint64_t{1} << 52;
      return pack(a, ((b >> 52) & 0x7FF) == 0x7FF ? a : b);
    }
    const int eb = std::clamp(ea - rng.between(-3, 70), 0, 0x7FE);
    return pack(a, doubleOperand(rng, eb, eb));
  }
  switch (rng.below(4)) {
    case 0: {
      // An exact quotient: b times a short q.
      const int k = rng.between(1, 26);
      const std::uint64_t q = (rng.next() >> (64 - k)) | (std::uint64_t{1} << (k - 1));
      const std::uint64_t bs = (rng.next() >> (64 - (53 - k))) | (std::uint64_t{1} << (52 - k));
      const int eb = rng.between(1023 - 60, 1023 + 60);
      const double product = static_cast<double>(q * bs) * 0x1p-52;  // exact: below 2^53
      const auto pBits = std::bit_cast<std::uint64_t>(product);
      const int pe = static_cast<int>((pBits >> 52) & 0x7FF) + eb - 1023;
      const bool aNegative = rng.coin();
      const bool bNegative = rng.coin();
      return pack(doubleBits(aNegative, std::clamp(pe, 1, 0x7FE), pBits),
                  doubleBits(bNegative, eb, bs << (52 - (53 - k) + 1)));
    }
    case 1: {
      // Next to a power of two: b's significand that of a, nudged.
      const std::uint64_t b = (a & 0x800F'FFFF'FFFF'FFFFu) + static_cast<std::uint64_t>(rng.between(-3, 3));
      const int eb = rng.between(1023 - 60, 1023 + 60);
      return pack(a, doubleBits(rng.coin(), eb, b));
    }
    default: {
      // The quotient's exponent about ea - eb + 1023: mostly within the
      // normal range, now and then anywhere.
      const int d = rng.below(4) == 0 ? rng.between(-1100, 1100) : rng.between(-60, 60);
      const int eb = std::clamp(ea - d, 0, 0x7FE);
      return pack(a, doubleOperand(rng, eb, eb));
    }
  }
}

// Operands of threeHalvesPowers: a in a.significand, k in b.significand,
// as raw bits. Mostly k the Gaussian constant and a the semi-major axis of
// a real orbit, a decimal of a few digits or any double near one; beside
// them a anywhere in the domain the double unit decides (2^-600 to 2^601),
// at and past its ends, squares (exact roots), axes next to those whose
// power or quotient is a power of two, and any finite a and k at all.
// Random significands put about one axis in 128 where the double unit
// declines and one in 2^11 where the model's two roundings differ from
// one.
inline Operands threeHalvesPowersOperands(Rng& rng) {
  // One draw a statement where the order matters: the arguments of a call
  // are evaluated in an order each compiler chooses.
  const auto drawn = [&rng](int lo, int hi) {
    const int exponent = rng.between(lo, hi);
    return doubleBits(false, exponent, doubleFraction(rng));
  };
  std::uint64_t a;
  switch (rng.below(16)) {
    case 0: a = drawn(423, 1623); break;
    case 1: {
      const int edge = rng.coin() ? rng.between(420, 425) : rng.between(1621, 1626);
      a = doubleBits(false, edge, doubleFraction(rng));
      break;
    }
    case 2: {
      // m^2 4^e: an exact root.
      const auto m = static_cast<double>((rng.next() >> 38) | 1u);
      a = std::bit_cast<std::uint64_t>(m * m) + (static_cast<std::uint64_t>(rng.between(-40, 40) * 2) << 52);
      break;
    }
    case 3: {
      // Next to an axis whose power is a power of two, or whose quotient
      // is one: the machine's v or w may round onto the power of two from
      // the binade below. 2^(2i/3) 4^n rounded, times K^(2/3) rounded for
      // the quotient; all from exact doubles and one IEEE product, so
      // that every machine draws the same axes (a library's cube root
      // need not round alike everywhere).
      constexpr double kRootsOfFour[3] = {1.0, 0x1.965fea53d6e3dp+0, 0x1.428a2f98d728bp+1};
      constexpr double kGaussTwoThirds = 0x1.fb1357be68411p-1;
      const double root = kRootsOfFour[rng.below(3)];
      double base = std::ldexp(root, 2 * rng.between(-20, 20));
      if (rng.coin()) base *= kGaussTwoThirds;
      a = std::bit_cast<std::uint64_t>(base);
      a += static_cast<std::uint64_t>(rng.between(-64, 64));
      break;
    }
    case 4: a = doubleOperand(rng, 0, 0x7FE); break;
    case 5:
    case 6:
    case 7: {
      // A decimal of 4 to 9 digits with 2 to 8 after the point.
      const int digits = rng.between(4, 9), point = rng.between(2, std::min(8, digits));
      std::uint64_t n = rng.next() % 1000000000u, ten = 1;
      for (int d = 0; d < digits; ++d) ten *= 10;
      n %= ten;
      std::uint64_t scale = 1;
      for (int d = 0; d < point; ++d) scale *= 10;
      a = std::bit_cast<std::uint64_t>(static_cast<double>(n | 1u) / static_cast<double>(scale));
      break;
    }
    default: a = drawn(1023 - 4, 1023 + 10); break;
  }
  std::uint64_t k = std::bit_cast<std::uint64_t>(0.9856076686);
  switch (rng.below(16)) {
    case 0: k = drawn(920, 1126); break;
    case 1: k = doubleOperand(rng, 0, 0x7FE); break;
    default: break;
  }
  return Operands{ExtendedBits{false, 0, a}, ExtendedBits{false, 0, k}};
}

// Operands of dayWithHours: the whole day in a.significand (as an int16),
// the hours' single bits in b.significand. Mostly the days 0 to 31 and
// hours that are multiples of 2^-28 in [0, 24] (the shorter path's
// domain), and beside them its edges and anything at all.
inline Operands dayWithHoursOperands(Rng& rng) {
  int day;
  switch (rng.below(8)) {
    case 0: day = rng.coin() ? rng.between(-2, 0) : rng.between(31, 33); break;
    case 1: day = static_cast<std::int16_t>(rng.next()); break;
    default: day = rng.between(0, 31); break;
  }
  std::uint32_t hours;
  switch (rng.below(8)) {
    case 0: {
      // Any finite single.
      hours = static_cast<std::uint32_t>(rng.next());
      if (((hours >> 23) & 0xFFu) == 0xFFu) hours ^= 0x40000000u;
      break;
    }
    case 1: hours = 0x41C00000u + static_cast<std::uint32_t>(rng.between(-2, 2)); break;  // around 24
    case 2: hours = rng.coin() ? 0u : 0x80000000u | static_cast<std::uint32_t>(rng.next() >> 40); break;
    default: {
      // A multiple of 2^-28 below 2^5 (biased exponents 99 to 131), now
      // and then with the lowest bit below 2^-28 set.
      const auto e = static_cast<std::uint32_t>(rng.between(99, 131));
      std::uint32_t fraction = static_cast<std::uint32_t>(rng.next()) & 0x7FFFFFu;
      if (e < 122) fraction &= ~((1u << (122 - e)) - 1u);
      if (e < 122 && rng.below(8) == 0) fraction |= 1u << (121 - e);
      hours = (e << 23) | fraction;
      break;
    }
  }
  return {ExtendedBits{false, 0, static_cast<std::uint16_t>(day)}, ExtendedBits{false, 0, hours}};
}

inline Operands operands(Operation op, std::uint64_t seed, std::uint64_t index) {
  Rng rng = caseRng(op, seed, index);
  switch (checkedTwin(op)) {
    case Operation::Add:
    case Operation::Subtract:
    case Operation::Compare: {
      const ExtendedBits a = anyValue(rng);
      if (op == Operation::Compare && rng.below(4) == 0) {
        ExtendedBits b = rng.coin() ? a : nudge(a, rng.coin() ? 1 : -1);
        if (b.significand == 0 || rng.below(4) == 0) b.sign = rng.coin();
        return {a, b};
      }
      return {a, partnerForSum(rng, a)};
    }
    case Operation::Multiply: {
      // The result's exponent is ea + eb - 16382: aim it at the subnormal
      // range, the overflow edge or anywhere.
      if (rng.below(8) == 0) {
        // Just below the smallest normal: (2^64 - small) * (2^63 + small)
        // lands on the subnormal grid's last steps and may round up to it.
        const bool signA = rng.coin();
        const int expA = kExtendedBias + rng.between(-40, 40);
        const ExtendedBits a = pattern(signA, expA, ~std::uint64_t{0} - static_cast<std::uint64_t>(rng.below(4)));
        const std::uint64_t sb = kExtendedIntegerBit + static_cast<std::uint64_t>(rng.below(4));
        const bool signB = rng.coin();
        return {a, pattern(signB, rng.between(-1, 1) - a.exponent + kExtendedBias - 1, sb)};
      }
      const ExtendedBits a = anyNonzero(rng);
      const int ea = a.exponent == 0 ? 1 : a.exponent;
      int target;
      switch (rng.below(4)) {
        case 0: target = rng.between(-70, 2); break;
        case 1: target = rng.between(kExtendedMaxExponent - 2, kExtendedMaxExponent + 2); break;
        case 2: target = exponent(rng); break;
        default: target = rng.between(1, kExtendedMaxExponent); break;
      }
      const bool sign = rng.coin();
      return {a, pattern(sign, target - ea + kExtendedBias - 1, significand(rng))};
    }
    case Operation::Divide: {
      const bool sa = rng.coin(), sb = rng.coin();
      int target;
      switch (rng.below(4)) {
        case 0: target = rng.between(-70, 2); break;
        case 1: target = rng.between(kExtendedMaxExponent - 2, kExtendedMaxExponent + 2); break;
        default: target = exponent(rng); break;
      }
      const int eb = exponent(rng);
      // The quotient's exponent is about ea - eb + 16383.
      const int ea = target + eb - kExtendedBias;
      switch (rng.below(4)) {
        case 0: {
          // An exact quotient q = a / b (q of k bits, b of 64 - k), or one
          // unit of a away from it.
          const int k = rng.between(1, 63);
          const std::uint64_t q = (rng.next() | 1u) >> (64 - k) | (std::uint64_t{1} << (k - 1));
          const std::uint64_t bs = ((rng.next() | 1u) >> k) | (std::uint64_t{1} << (63 - k));
          const ExtendedBits a = pattern(sa, ea, q * bs);
          return {nudge(a, rng.between(-1, 1)), pattern(sb, eb, bs)};
        }
        case 1: {
          // Quotients next to a power of two.
          const ExtendedBits b = pattern(sb, eb, significand(rng));
          const ExtendedBits a{sa, b.exponent, b.significand};
          return {nudge(pattern(sa, ea, a.significand), rng.between(-3, 3)), b};
        }
        case 2: return {anyValue(rng), anyValue(rng)};
        default: return {pattern(sa, ea, significand(rng)), pattern(sb, eb, significand(rng))};
      }
    }
    case Operation::Sqrt: {
      const int e = exponent(rng);
      if (rng.coin()) {
        // An exact square (of a root of up to 32 bits) or a neighbour.
        const int k = rng.between(1, 32);
        const std::uint64_t r = (rng.next() | (std::uint64_t{1} << 63)) >> (64 - k);
        const ExtendedBits s = pattern(false, e, r * r);
        ExtendedBits x = nudge(s, rng.between(-2, 2));
        if (rng.below(16) == 0) x.sign = true;
        return {x, {}};
      }
      if (rng.coin()) {
        // A root next to a midpoint of its grid, within 2^-64 to 2^-24.
        const int biased = rng.between(1, kExtendedMaxExponent);
        const int k = rng.between(1, 40);
        const auto magnitude = static_cast<std::int64_t>((rng.next() >> (64 - k)) & ~std::uint64_t{1});
        const std::int64_t c = rng.coin() ? -magnitude : magnitude;
        const std::uint64_t sig = halfwayRootSignificand(((biased - kExtendedBias) & 1) != 0, c);
        if (sig != 0) return {ExtendedBits{false, static_cast<std::uint16_t>(biased), sig}, {}};
      }
      ExtendedBits x = anyValue(rng);
      if (rng.below(8) != 0) x.sign = false;
      return {x, {}};
    }
    case Operation::Floor:
    case Operation::Trunc: {
      // Integers, halves and their neighbours, from below 1 to beyond 2^64.
      const int e = rng.between(-3, 70);
      if (rng.below(8) == 0) return {anyValue(rng), {}};
      const std::uint64_t sig = significand(rng);
      const int quantum = 63 - e;  // bit of weight 1
      std::uint64_t s = sig;
      if (quantum > 0 && quantum < 64) {
        const std::uint64_t one = std::uint64_t{1} << quantum;
        s = (sig & ~(one - 1)) | (rng.coin() ? one >> 1 : 0);
      }
      const ExtendedBits x = pattern(rng.coin(), e + kExtendedBias, canonicalTop(s));
      return {nudge(x, rng.between(-1, 1)), {}};
    }
    case Operation::ToDouble:
    case Operation::ToSingle: {
      const bool dbl = checkedTwin(op) == Operation::ToDouble;
      const int fraction = dbl ? 52 : 23;
      const int bias = dbl ? 1023 : 127;
      const ExtendedBits threshold = dbl ? ExtendedBits{false, 1023 + kExtendedBias, 0xFFFFFFFFFFFFFC00u}
                                         : ExtendedBits{false, 127 + kExtendedBias, 0xFFFFFF8000000000u};
      switch (rng.below(4)) {
        case 0: {
          ExtendedBits t = nudge(threshold, rng.between(-2, 2));
          if (rng.coin()) t.exponent = static_cast<std::uint16_t>(t.exponent + rng.between(-1, 1));
          t.sign = rng.coin();
          return {t, {}};
        }
        case 1: {
          // A tie of the normal or subnormal grid, or a unit either side:
          // the grid point below is bit `grid` of the significand.
          const int unbiased = rng.coin() ? rng.between(-bias - fraction - 3, -bias + 2)
                                          : rng.between(-bias + 1, bias);
          const int lowest = unbiased < 1 - bias ? (1 - bias - fraction) : unbiased - fraction;
          const int grid = lowest - unbiased + 63;  // position of the last kept bit
          std::uint64_t sig = significand(rng);
          if (grid >= 1 && grid <= 64) {
            const std::uint64_t unit = grid == 64 ? 0 : std::uint64_t{1} << grid;
            sig = (sig & ~(unit - 1)) | (std::uint64_t{1} << (grid - 1));
          }
          const ExtendedBits x = pattern(rng.coin(), unbiased + kExtendedBias, canonicalTop(sig));
          return {nudge(x, rng.between(-1, 1)), {}};
        }
        case 2: {
          const bool sign = rng.coin();
          const int exp = rng.between(-bias - fraction - 70, bias + 2) + kExtendedBias;
          return {pattern(sign, exp, significand(rng)), {}};
        }
        default: return {anyValue(rng), {}};
      }
    }
    case Operation::ToInt16: {
      // n + 1/2 and n for n near the ends of the range and near zero, and
      // their neighbours.
      int n;
      switch (rng.below(4)) {
        case 0: n = rng.between(32760, 32775); break;
        case 1: n = -rng.between(32760, 32775); break;
        case 2: n = rng.between(-4, 4); break;
        default: n = rng.between(-70000, 70000); break;
      }
      if (rng.below(8) == 0) return {anyValue(rng), {}};
      const std::uint64_t twice = static_cast<std::uint64_t>(2 * (n < 0 ? -n : n) + (rng.coin() ? 1 : 0));
      const ExtendedBits x = pattern(n < 0, kExtendedBias + 63 - 1, twice);  // twice * 2^-1
      return {nudge(x, rng.between(-1, 1)), {}};
    }
    case Operation::FromDouble:
    case Operation::FromSingle:
    case Operation::FromInteger:
    case Operation::FromInteger64: {
      // The operand is in a.significand: raw bits of a double, a single or
      // an integer (the low 16 bits as int16, all 64 as fromUnsigned and as
      // the signed 64-bit integer of fromInteger).
      const bool sign = rng.coin();
      const std::uint64_t bits = rng.next();
      return {ExtendedBits{sign, 0, bits >> (rng.below(4) == 0 ? rng.below(64) : 0)}, {}};
    }
    case Operation::TruncatedInteger: return {ExtendedBits{false, 0, doubleForTruncation(rng)}, {}};
    case Operation::StoredDifference:
    case Operation::StoredQuotient: return storedOperands(checkedTwin(op), rng);
    case Operation::DayWithHours: return dayWithHoursOperands(rng);
    case Operation::ThreeHalvesPowers: return threeHalvesPowersOperands(rng);
    case Operation::DecimalQuotient: {
      // m in a.significand, of 0 to 53 bits (a few of 54, beyond the
      // domain), k in b.significand, 0 to 18 (a few -1 or 19).
      const int bits = rng.below(32) == 0 ? 54 : rng.between(0, 53);
      std::uint64_t m = bits == 0 ? 0 : rng.next() >> (64 - bits);
      if (rng.below(8) == 0) m = std::uint64_t{1} << rng.below(54);
      const int k = rng.below(32) == 0 ? (rng.coin() ? -1 : 19) : rng.between(0, 18);
      return {ExtendedBits{false, 0, m}, ExtendedBits{false, 0, static_cast<std::uint64_t>(static_cast<std::int64_t>(k))}};
    }
    default: break;
  }
  return {};
}

// The two evaluations that threeHalvesPowers stands for, on the number type
// N, the root of the cube first (so its fault, if any, is the one raised).
template <class N>
ThreeHalvesPowers threeHalvesEvaluations(double a, double k) {
  const N x(a);
  const double power = sqrt((x * x) * x).toDouble();
  return ThreeHalvesPowers{power, (N(k) / (sqrt(x) * x)).toDouble(), true};
}

// What one operation produced: a pattern, a narrower value's bits, an
// integer, the comparison results, or the kind of the fault it raised.
// Of an unchecked operation: the fault record it left (faults), its result
// when that is empty (bits and other, else 0), the kind its checked twin
// raised (faulted, kind), and whether the two agree as the contract says
// (the record empty exactly when the twin raised nothing, the same result
// then, the record's bit the kind's).
struct Outcome {
  bool faulted = false;
  FailureKind kind = FailureKind::InternalError;
  ExtendedBits bits{};
  std::uint64_t other = 0;
  std::uint8_t faults = 0;
  bool agrees = true;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline std::string describe(ExtendedBits b) {
  char text[48];
  std::snprintf(text, sizeof text, "%c%04X:%016llX", b.sign ? '-' : '+', b.exponent,
                static_cast<unsigned long long>(b.significand));
  return text;
}

inline std::string describe(const Outcome& o) {
  std::string text;
  if (o.faulted) {
    text = "fault " + std::to_string(static_cast<int>(o.kind));
  } else {
    char other[32];
    std::snprintf(other, sizeof other, " other %016llX", static_cast<unsigned long long>(o.other));
    text = describe(o.bits) + other;
  }
  if (o.faults != 0 || !o.agrees) {
    text += " record " + std::to_string(o.faults) + (o.agrees ? "" : " DISAGREES WITH THE CHECKED TWIN");
  }
  return text;
}

// The operation `op` (a checked one) on the number type N, into out; a
// fault of N's checked operations propagates.
template <class N>
void compute(Operation op, const Operands& in, Outcome& out) {
  const auto a = [&] { return N::fromBits(in.a); };
  const auto b = [&] { return N::fromBits(in.b); };
  switch (op) {
    case Operation::Add: out.bits = (a() + b()).bits(); break;
    case Operation::Subtract: out.bits = (a() - b()).bits(); break;
    case Operation::Multiply: out.bits = (a() * b()).bits(); break;
    case Operation::Divide: out.bits = (a() / b()).bits(); break;
    case Operation::Sqrt: out.bits = sqrt(a()).bits(); break;
    case Operation::Floor: out.bits = floor(a()).bits(); break;
    case Operation::Trunc: out.bits = trunc(a()).bits(); break;
    case Operation::ToDouble: out.other = std::bit_cast<std::uint64_t>(a().toDouble()); break;
    case Operation::ToSingle: out.other = std::bit_cast<std::uint32_t>(a().toSingle()); break;
    case Operation::ToInt16: out.other = static_cast<std::uint16_t>(a().toInt16()); break;
    case Operation::Compare: {
      const N x = a(), y = b();
      out.other = (x == y ? 1u : 0u) | (x < y ? 2u : 0u) | (x > y ? 4u : 0u) | (x <= y ? 8u : 0u) |
                  (x >= y ? 16u : 0u) | (x.isZero() ? 32u : 0u) | (x.signBit() ? 64u : 0u);
      out.bits = (-x).bits();
      out.other |= static_cast<std::uint64_t>(abs(y).bits().significand != y.bits().significand) << 7;
      break;
    }
    case Operation::FromDouble: {
      const std::uint64_t raw = in.a.significand;
      if (((raw >> 52) & 0x7FF) == 0x7FF) break;  // not finite: not an operand
      out.bits = N(std::bit_cast<double>(raw)).bits();
      break;
    }
    case Operation::FromSingle: {
      const auto raw = static_cast<std::uint32_t>(in.a.significand);
      if (((raw >> 23) & 0xFF) == 0xFF) break;
      out.bits = N(std::bit_cast<float>(raw)).bits();
      break;
    }
    case Operation::FromInteger:
      out.bits = N(static_cast<std::int16_t>(in.a.significand & 0xFFFF)).bits();
      out.other = N::fromUnsigned(in.a.significand).bits().significand;
      out.other ^= N::fromUnsigned(in.a.significand).bits().exponent;
      break;
    case Operation::FromInteger64:
      out.bits = N::fromInteger(static_cast<std::int64_t>(in.a.significand)).bits();
      break;
    case Operation::TruncatedInteger:
      out.other = static_cast<std::uint64_t>(N::truncatedInteger(std::bit_cast<double>(in.a.significand)));
      break;
    case Operation::DecimalQuotient:
      out.other = std::bit_cast<std::uint64_t>(
          N::decimalQuotient(in.a.significand, static_cast<int>(static_cast<std::int64_t>(in.b.significand))));
      break;
    case Operation::StoredDifference:
      out.other = std::bit_cast<std::uint64_t>(
          N::storedDifference(std::bit_cast<double>(in.a.significand), std::bit_cast<double>(in.b.significand)));
      break;
    case Operation::StoredQuotient:
      out.other = std::bit_cast<std::uint64_t>(
          N::storedQuotient(std::bit_cast<double>(in.a.significand), std::bit_cast<double>(in.b.significand)));
      break;
    case Operation::DayWithHours:
      out.other = std::bit_cast<std::uint64_t>(N::dayWithHours(
          static_cast<std::int16_t>(in.a.significand), std::bit_cast<float>(static_cast<std::uint32_t>(in.b.significand))));
      break;
    case Operation::ThreeHalvesPowers: {
      // As the derivation takes them: the pair where decided, else the
      // evaluations, faults and all.
      const double axis = std::bit_cast<double>(in.a.significand), k = std::bit_cast<double>(in.b.significand);
      ThreeHalvesPowers powers = N::threeHalvesPowers(axis, k);
      if (!powers.decided) powers = threeHalvesEvaluations<N>(axis, k);
      out.bits.significand = std::bit_cast<std::uint64_t>(powers.power);
      out.other = std::bit_cast<std::uint64_t>(powers.quotient);
      break;
    }
    default: break;
  }
}

// The record bit that stands for a checked twin's failure kind: Overflow is
// an overflow or an invalid operation (0 / 0, the 16-bit store).
inline bool recordFitsKind(std::uint8_t faults, FailureKind kind) {
  switch (kind) {
    case FailureKind::DivisionByZero: return faults == kDivisionByZeroFault;
    case FailureKind::IllegalFunctionCall: return faults == kInvalidFault;
    case FailureKind::Overflow: return faults == kOverflowFault || faults == kInvalidFault;
    default: return false;
  }
}

// Whether an operation is two of the model's (an operation and its store):
// after its first fault the second runs on a stand-in, whose further faults
// the backends record differently (the x87 unit stores an infinity without
// an overflow, the software backend its largest finite stand-in with one).
constexpr bool isStoredOperation(Operation op) {
  const Operation twin = checkedTwin(op);
  return twin == Operation::StoredDifference || twin == Operation::StoredQuotient || twin == Operation::DayWithHours;
}

// The record of a stored operation with the first fault's bit kept: the one
// that fits the checked twin's kind (both fit Overflow, an overflow or an
// invalid operation; none is kept where none fits).
inline std::uint8_t firstFaultOfStored(std::uint8_t faults, FailureKind kind) {
  for (const std::uint8_t bit : {kDivisionByZeroFault, kInvalidFault, kOverflowFault})
    if ((faults & bit) != 0 && recordFitsKind(bit, kind)) return bit;
  return faults;
}

// The operation on backend E (x87::Extended, soft::BasicExtended<...>); an
// unchecked operation runs on E::Unchecked from an empty fault record, and
// its checked twin on E.
template <class E>
Outcome evaluate(Operation op, const Operands& in) {
  Outcome out;
  try {
    compute<E>(checkedTwin(op), in, out);
  } catch (const Failure& failure) {
    out = Outcome{};
    out.faulted = true;
    out.kind = failure.kind;
  }
  if (!isUnchecked(op)) return out;

  Outcome unchecked;
  E::clearFaultRecord();
  compute<typename E::Unchecked>(checkedTwin(op), in, unchecked);
  unchecked.faults = E::recordedFaults();
  E::clearFaultRecord();
  if (unchecked.faults != 0) {
    unchecked.bits = {};
    unchecked.other = 0;
    if (isStoredOperation(op) && out.faulted) unchecked.faults = firstFaultOfStored(unchecked.faults, out.kind);
    unchecked.agrees = out.faulted && recordFitsKind(unchecked.faults, out.kind);
  } else {
    unchecked.agrees = !out.faulted && unchecked.bits == out.bits && unchecked.other == out.other;
  }
  unchecked.faulted = out.faulted;
  unchecked.kind = out.kind;
  return unchecked;
}

}  // namespace orbitrax::support
