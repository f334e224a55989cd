// The software backend's stored operations on the machine's double unit:
// an operation of the model on doubles together with its store to double
// (storedSum, storedQuotient, dayWithHours; extended.hpp), given by one
// correctly rounded IEEE double operation wherever integer tests on the bit
// patterns show that its one rounding gives the bits of the model's two (to
// 64 bits, then to 53 at the store); and the two chains of threeHalvesPowers,
// decided from exact residuals of three machine operations. Each test
// answers false where it cannot show that; the caller then runs the extended
// evaluation and its store. Used only where kMachineDoubles holds
// (extended_soft.hpp).
//
// Two roundings and one. Let x be the exact result and q the machine's
// double, x rounded once to 53 bits, nearest even. The model gives x
// rounded to 64 bits, then to 53. Rounding to 64 bits is monotone and keeps
// every point of its grid, and the midpoints between neighbouring doubles
// are points of that grid (54 bits): so x, on one side of a midpoint, stays
// on that side or lands on it, and the two results differ only where x
// rounded to 64 bits is a midpoint while x is not. That needs x within half
// a unit of the 64-bit grid (2^-12 of a unit of q) of one of the two
// midpoints around q. The tests find x - q exactly in integers and take
// twice that distance as their margin. Where q is a power of two the
// midpoint below it lies at half the distance, and x may lie in the binade
// below, whose grid is finer: such a q, and a q outside the normal range,
// is left to the extended path (bar the exact cases of the sum).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "conversion/extended_bits.hpp"

namespace orbitrax::soft::detail {

// A double's fields: the biased exponent (0 for zeros and subnormals,
// 0x7FF for infinities and NaNs) and, for a normal double, the 53-bit
// significand with its implicit bit; value = significand * 2^(exponent -
// 1075).
struct DoubleFields {
  bool sign;
  unsigned exponent;
  std::uint64_t significand;
};

inline constexpr std::uint64_t kDoubleImplicitBit = std::uint64_t{1} << 52;

constexpr DoubleFields fieldsOf(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return DoubleFields{(bits >> 63) != 0, static_cast<unsigned>((bits >> 52) & 0x7FFu),
                      (bits & (kDoubleImplicitBit - 1)) | kDoubleImplicitBit};
}

// t rounded to the nearest integer n (ties to even), for |t| < 2^51: n as
// an offset modulo 2^64 (added to a significand, or to a positive double's
// bits within its binade, it moves that many units) and the rest t - n,
// both exact. t + 1.5 2^52 lies in [2^52, 2^53), whose unit is 1, so the
// sum is the one rounding; the subtractions are exact.
struct NearestInteger {
  std::uint64_t offset;
  double rest;
};

constexpr NearestInteger nearestInteger(double t) {
  constexpr double kRounder = 0x1.8p52;
  const double rounded = t + kRounder;
  return NearestInteger{std::bit_cast<std::uint64_t>(rounded) - std::bit_cast<std::uint64_t>(kRounder),
                        t - (rounded - kRounder)};
}

// Normal and not a power of two: biased exponent 1..0x7FE, fraction nonzero.
constexpr bool isNormalBetweenPowers(DoubleFields f) {
  return f.exponent - 1u < 0x7FEu && f.significand != kDoubleImplicitBit;
}

// a / b rounded once, q, gives (E(a) / E(b)).toDouble() where a, b and q
// are normal and q not a power of two, and the test below holds. With A,
// B and Q the 53-bit significands and s = ea - eb - eq + 1075 (52 when A >=
// B, 53 when A < B, from the biased exponents),
//   R = A 2^s - Q B
// is a - q b in units of 2^(eq + eb - 2150), and x - q = (R / B) units of
// q's last place: |R| <= B / 2, so R is found modulo 2^64. The midpoints
// stand at R = +-B / 2 and half the 64-bit grid's unit at B / 2^12, so
// B - 2|R| > B / 2^10 keeps x twice that far from both. An exact quotient
// is never a midpoint (a midpoint has 54 significant bits, and so has its
// product with any double), so only the rounding of x to 64 bits can make
// one.
constexpr bool quotientIsOneRounding(double a, double b, double q) {
  const DoubleFields fa = fieldsOf(a), fb = fieldsOf(b), fq = fieldsOf(q);
  if (fa.exponent - 1u >= 0x7FEu || fb.exponent - 1u >= 0x7FEu || !isNormalBetweenPowers(fq)) return false;
  const unsigned s = fa.exponent - fb.exponent - fq.exponent + 1075u;
  if (s - 52u > 1u) return false;  // never, for a q that is a / b rounded
  const auto r = static_cast<std::int64_t>((fa.significand << s) - fq.significand * fb.significand);
  const std::uint64_t twiceR = static_cast<std::uint64_t>(r < 0 ? -r : r) << 1;  // below 2^53
  return fb.significand - twiceR > (fb.significand >> 10);
}

// a + b rounded once, s, gives (E(a) + E(b)).toDouble() where a and b are
// normal, s finite, and either
//   - s's biased exponent exceeds b's (the smaller magnitude's) by at most
//     11: then the exact sum, a multiple of b's last place below s's binade
//     above, holds at most 64 bits; the extended sum is exact and its store
//     the one rounding, subnormal results included; or
//   - s is normal and not a power of two, a's exponent exceeds b's by at
//     most 62, and x lies far from the midpoints around s: in units of b's
//     last place, with the biased exponents' differences da = ea - eb and
//     ds = es - eb,
//       T = +-A 2^da +- B -+ S 2^ds     (each term with its operand's sign)
//     is x - s, |T| <= 2^(ds - 1), found modulo 2^64. The midpoints stand at
//     |T| = 2^(ds - 1), half the 64-bit grid's unit at 2^(ds - 12): so
//     2^(ds - 1) - |T| > 2^(ds - 11) keeps x twice that far from both. An
//     exact tie of the machine's sum (x a midpoint) fails the test too.
constexpr bool sumIsOneRounding(double a, double b, double s) {
  DoubleFields big = fieldsOf(a), small = fieldsOf(b);
  const DoubleFields fs = fieldsOf(s);
  if ((std::bit_cast<std::uint64_t>(a) << 1) < (std::bit_cast<std::uint64_t>(b) << 1)) {
    const DoubleFields t = big;
    big = small;
    small = t;
  }
  if (small.exponent == 0 || big.exponent == 0x7FFu || fs.exponent == 0x7FFu) return false;
  if (fs.exponent <= small.exponent + 11) return true;
  const unsigned da = big.exponent - small.exponent, ds = fs.exponent - small.exponent;
  if (da > 62 || !isNormalBetweenPowers(fs)) return false;
  const auto signed_ = [](bool negative, std::uint64_t m) { return negative ? 0 - m : m; };
  const auto t = static_cast<std::int64_t>(signed_(big.sign, big.significand << da) +
                                           signed_(small.sign, small.significand) -
                                           signed_(fs.sign, fs.significand << ds));
  const std::uint64_t magnitude = static_cast<std::uint64_t>(t < 0 ? -t : t);
  return (std::uint64_t{1} << (ds - 1)) - magnitude > (std::uint64_t{1} << (ds - 11));
}

// wholeDay + hours / 24 as the model evaluates it, the quotient rounded to
// 64 bits, the sum to 64 bits and then to double, is (24 wholeDay +
// hours) / 24 rounded once for 0 <= wholeDay <= 31 and hours a multiple of
// 2^-28 in [0, 24] (the hours of a Julian Day of 2^21 or more, whose
// fraction is a multiple of 2^-31; recent_days.hpp):
//   - 24 wholeDay + hours is a multiple of 2^-28 below 2^10, exact in a
//     double, so the machine's sum and division round once;
//   - with H = hours 2^28, the exact value is (24 wholeDay 2^28 + H) / 3
//     units of 2^-31: an integer of such units, plus 0, 1/3 or 2/3 of one.
//     With 0 the quotient, the sum and the store are all exact. Otherwise
//     the bits below 2^-31 repeat 01 or 10 for ever, so below every place
//     of weight 2^-31 or less the rest is a third or two thirds of a unit
//     of that place: each of the model's three roundings lies at such a
//     place (the quotient is at most 1, the sum below 32), the two to 64
//     bits move the value by less than a unit of the sum's 64-bit place,
//     2^-11 of a unit of the double's last place, and there the rest (a
//     third or two thirds of a unit) keeps a sixth of a unit from every
//     midpoint and grid point. So the store rounds as the exact value
//     rounds.
// The part `dayWithHours` of tests/proofs/prove_stored_operations.cpp runs
// every such pair.
constexpr bool isDayWithHoursOfRecentDay(std::int16_t wholeDay, float hours) {
  const auto bits = std::bit_cast<std::uint32_t>(hours);
  constexpr std::uint32_t kTwentyFour = 0x41C00000u;  // 24.0f
  if (static_cast<std::uint16_t>(wholeDay) > 31u || bits > kTwentyFour) return false;
  // A single of biased exponent e is a multiple of 2^(e - 150) (bit 23 its
  // implicit bit): a multiple of 2^-28 from e = 122 on, and below that when
  // its 122 - e lowest bits are zero (e >= 99; smaller nonzero singles
  // never are).
  const unsigned e = bits >> 23;
  if (e >= 122u || bits == 0) return true;
  return e >= 99u && (bits & ((std::uint32_t{1} << (122u - e)) - 1u)) == 0;
}

// a^(3/2) and k / a^(3/2) as the model evaluates them,
//   P = sqrt((a a) a) and M = k / (sqrt(a) a), each stored to double,
// from the machine's u = sqrt(a), v = u a and w = k / v (each rounded once,
// nearest even) and their exact residuals, for a in [2^-600, 2^601) and k
// in [2^-100, 2^101) (biased exponents 423..1623 and 923..1123). There
// every value below is a normal double, the extended evaluations are normal
// and fault-free, and their stores normal.
//
// Residuals. With A, U, V, W, K the 53-bit significands and the shifts j,
// s, m below from the biased exponents (each 52 or 53, else declined),
//   a   = u^2 (1 + rho),      rho   = Ra / U^2,      Ra = A 2^j - U^2
//   u a = v (1 + beta),       beta  = Rv / (V 2^s),  Rv = U A - V 2^s
//   k   = w v (1 + gamma),    gamma = Rw / (W V),    Rw = K 2^m - W V
// exactly. Correct rounding bounds |Ra| <= U + 1/4, |Rv| <= 2^(s-1) and
// |Rw| <= V / 2, so each is found from the low 64 bits of its terms, and
// |rho| <= 2^-52 (1 + 2^-52), |beta|, |gamma| <= 2^-53.
//
// Exact values, in units of the last place of v and of w. sqrt(a) =
// u (1 + alpha) with |alpha - rho/2| <= rho^2 / 8 < 2^-106.9, so a^(3/2) =
// v (1 + alpha) (1 + beta) and k / a^(3/2) = w (1 + gamma) / ((1 + alpha)
// (1 + beta)); dropping the terms of second order,
//   (a^(3/2) - v) / ulp(v)     = V rho/2 + Rv / 2^s                + e1
//   (k / a^(3/2) - w) / ulp(w) = Rw / V - W (rho/2 + Rv / (V 2^s)) + e2
// with |e1| < 2^-52 and |e2| < 2^-48.8. The two sums are computed in
// doubles (each term under 2.1 in magnitude, with 1 / U^2 and 1 / V taken
// as reciprocals): at most nine roundings of 2^-53 apiece, under 2^-48.6 in
// all.
//
// The model's own roundings. Each of its steps rounds to 64 bits, a
// relative error of at most 2^-64: three in M (the root, the product, the
// quotient), three in P of which two lie under its root and count half. So
// the model's extended results lie within 3.01 2^-64 of k / a^(3/2) and
// 2.01 2^-64 of a^(3/2) relatively, which is under 2^-9.4 of a unit of
// w's or v's last place (the significands are below 2^53).
//
// Decision. Let t be a computed sum, n the integer nearest it and rest =
// t - n (nearestInteger).
// Where |rest| < 1/2 - 2^-9, the model's extended result lies within
// |rest| + 2^-9.4 + 2^-47.7 < 1/2 of a unit of w + n ulp(w) (or v + n
// ulp(v)), never on a midpoint, so its store rounds to that double,
// provided W + n lies strictly between 2^52 and 2^53: then the double and
// both its midpoints lie in the binade of w, where ulp(w) is the grid's
// unit. Elsewhere (about one axis in 128) it declines. Inline where it is
// used: a call costs 2 to 3 ns of the derivation's 45 natively and 65
// under Node.
[[gnu::always_inline]] inline ThreeHalvesPowers threeHalvesPowersOnDoubleUnit(double a, double k) {
  const DoubleFields fa = fieldsOf(a), fk = fieldsOf(k);
  if (fa.sign || fk.sign || fa.exponent - 423u > 1200u || fk.exponent - 923u > 200u) [[unlikely]]
    return ThreeHalvesPowers{};
  const double u = std::sqrt(a);
  const double v = u * a;
  const double w = k / v;
  const DoubleFields fu = fieldsOf(u), fv = fieldsOf(v), fw = fieldsOf(w);
  const unsigned j = fa.exponent + 1075u - 2u * fu.exponent;
  const unsigned s = fv.exponent + 1075u - fu.exponent - fa.exponent;
  const unsigned m = fk.exponent + 1075u - fw.exponent - fv.exponent;
  if (((j - 52u) | (s - 52u) | (m - 52u)) > 1u) [[unlikely]]
    return ThreeHalvesPowers{};  // never, for correctly rounded u, v and w
  const auto ra = static_cast<std::int64_t>((fa.significand << j) - fu.significand * fu.significand);
  const auto rv = static_cast<std::int64_t>(fu.significand * fa.significand - (fv.significand << s));
  const auto rw = static_cast<std::int64_t>((fk.significand << m) - fw.significand * fv.significand);
  const auto uSig = static_cast<double>(fu.significand);
  const auto vSig = static_cast<double>(fv.significand);
  const auto wSig = static_cast<double>(fw.significand);
  const double halfRho = 0.5 * static_cast<double>(ra) * (1.0 / (uSig * uSig));
  const double reciprocalV = 1.0 / vSig;
  const double rvUnits = static_cast<double>(rv) * (s == 52u ? 0x1p-52 : 0x1p-53);  // exact
  const double powerUnits = vSig * halfRho + rvUnits;
  const double quotientUnits = static_cast<double>(rw) * reciprocalV - wSig * (halfRho + rvUnits * reciprocalV);

  constexpr double kLimit = 0.5 - 0x1p-9;
  const NearestInteger power = nearestInteger(powerUnits), quotient = nearestInteger(quotientUnits);
  // W + n in (2^52, 2^53), n taken modulo 2^64.
  constexpr std::uint64_t kInside = kDoubleImplicitBit - 1;
  const bool decided = std::fabs(power.rest) < kLimit && std::fabs(quotient.rest) < kLimit &&
                       fv.significand + power.offset - (kDoubleImplicitBit + 1) < kInside &&
                       fw.significand + quotient.offset - (kDoubleImplicitBit + 1) < kInside;
  return ThreeHalvesPowers{std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + power.offset),
                           std::bit_cast<double>(std::bit_cast<std::uint64_t>(w) + quotient.offset), decided};
}

}  // namespace orbitrax::soft::detail
