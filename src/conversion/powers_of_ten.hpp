// The powers of ten of the numeric text parse.
//
// The decimal exponent E (limited to -346..314) is written with three octal
// digits j0, j1, j2; the scaling multiplies by 10^(±j0), 10^(±8·j1) and
// 10^(±64·j2), in that order. Each table below is indexed by one octal digit;
// entry 0 is 1 and is never used (a zero digit means no multiplication).
//
// Every entry is the exact power of ten rounded to the nearest value with a
// 64-bit significand (ties to even). These are extended values by definition,
// so they are written as long double literals, which GCC rounds correctly;
// tests/conversion/test_numeric_text.cpp checks every entry against an exact
// big-integer computation. 10^-320 is a normal number in the extended format
// (its smallest normal is 2^-16382).
#pragma once

#include "conversion/extended.hpp"

namespace orbitrax::powers_of_ten {

inline constexpr Extended kPositiveUnits[8] = {
    Extended::fromRaw(1e0L), Extended::fromRaw(1e1L), Extended::fromRaw(1e2L), Extended::fromRaw(1e3L),
    Extended::fromRaw(1e4L), Extended::fromRaw(1e5L), Extended::fromRaw(1e6L), Extended::fromRaw(1e7L),
};
inline constexpr Extended kPositiveEights[8] = {
    Extended::fromRaw(1e0L),  Extended::fromRaw(1e8L),  Extended::fromRaw(1e16L), Extended::fromRaw(1e24L),
    Extended::fromRaw(1e32L), Extended::fromRaw(1e40L), Extended::fromRaw(1e48L), Extended::fromRaw(1e56L),
};
// |E| <= 314 = 0o472 for positive E: j2 is at most 4.
inline constexpr Extended kPositiveSixtyFours[5] = {
    Extended::fromRaw(1e0L),   Extended::fromRaw(1e64L),  Extended::fromRaw(1e128L),
    Extended::fromRaw(1e192L), Extended::fromRaw(1e256L),
};

inline constexpr Extended kNegativeUnits[8] = {
    Extended::fromRaw(1e0L),  Extended::fromRaw(1e-1L), Extended::fromRaw(1e-2L), Extended::fromRaw(1e-3L),
    Extended::fromRaw(1e-4L), Extended::fromRaw(1e-5L), Extended::fromRaw(1e-6L), Extended::fromRaw(1e-7L),
};
inline constexpr Extended kNegativeEights[8] = {
    Extended::fromRaw(1e0L),   Extended::fromRaw(1e-8L),  Extended::fromRaw(1e-16L), Extended::fromRaw(1e-24L),
    Extended::fromRaw(1e-32L), Extended::fromRaw(1e-40L), Extended::fromRaw(1e-48L), Extended::fromRaw(1e-56L),
};
// |E| <= 346 = 0o532 for negative E: j2 is at most 5.
inline constexpr Extended kNegativeSixtyFours[6] = {
    Extended::fromRaw(1e0L),    Extended::fromRaw(1e-64L),  Extended::fromRaw(1e-128L),
    Extended::fromRaw(1e-192L), Extended::fromRaw(1e-256L), Extended::fromRaw(1e-320L),
};

inline constexpr int kMinDecimalExponent = -346;
inline constexpr int kMaxDecimalExponent = 314;

}  // namespace orbitrax::powers_of_ten
