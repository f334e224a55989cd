// The powers of ten of the numeric text parse.
//
// The decimal exponent E (limited to -346..314) is written with three octal
// digits j0, j1, j2; the scaling multiplies by 10^(±j0), 10^(±8·j1) and
// 10^(±64·j2), in that order. Each table below is indexed by one octal digit;
// entry 0 is 1 and is never used (a zero digit means no multiplication).
//
// Every entry is the exact power of ten rounded to the nearest value with a
// 64-bit significand (ties to even), written as its pattern {sign, biased
// exponent, significand}; tests/conversion/test_numeric_text.cpp checks every
// entry against an exact big-integer computation. 10^-320 is a normal number
// in the extended format (its smallest normal is 2^-16382). Each table is
// one of values of X: Extended, or its unchecked twin (the same values).
#pragma once

#include "conversion/extended.hpp"

namespace orbitrax::powers_of_ten {

template <ArithmeticModel X>
inline constexpr X kPositiveUnits[8] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x4002, 0xA000000000000000}),  // 1e1
    X::fromBits({false, 0x4005, 0xC800000000000000}),  // 1e2
    X::fromBits({false, 0x4008, 0xFA00000000000000}),  // 1e3
    X::fromBits({false, 0x400C, 0x9C40000000000000}),  // 1e4
    X::fromBits({false, 0x400F, 0xC350000000000000}),  // 1e5
    X::fromBits({false, 0x4012, 0xF424000000000000}),  // 1e6
    X::fromBits({false, 0x4016, 0x9896800000000000}),  // 1e7
};
template <ArithmeticModel X>
inline constexpr X kPositiveEights[8] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x4019, 0xBEBC200000000000}),  // 1e8
    X::fromBits({false, 0x4034, 0x8E1BC9BF04000000}),  // 1e16
    X::fromBits({false, 0x404E, 0xD3C21BCECCEDA100}),  // 1e24
    X::fromBits({false, 0x4069, 0x9DC5ADA82B70B59E}),  // 1e32
    X::fromBits({false, 0x4083, 0xEB194F8E1AE525FD}),  // 1e40
    X::fromBits({false, 0x409E, 0xAF298D050E4395D7}),  // 1e48
    X::fromBits({false, 0x40B9, 0x82818F1281ED44A0}),  // 1e56
};
// |E| <= 314 = 0o472 for positive E: j2 is at most 4.
template <ArithmeticModel X>
inline constexpr X kPositiveSixtyFours[5] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x40D3, 0xC2781F49FFCFA6D5}),  // 1e64
    X::fromBits({false, 0x41A8, 0x93BA47C980E98CE0}),  // 1e128
    X::fromBits({false, 0x427C, 0xE070F78D3927556B}),  // 1e192
    X::fromBits({false, 0x4351, 0xAA7EEBFB9DF9DE8E}),  // 1e256
};
template <ArithmeticModel X>
inline constexpr X kNegativeUnits[8] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x3FFB, 0xCCCCCCCCCCCCCCCD}),  // 1e-1
    X::fromBits({false, 0x3FF8, 0xA3D70A3D70A3D70A}),  // 1e-2
    X::fromBits({false, 0x3FF5, 0x83126E978D4FDF3B}),  // 1e-3
    X::fromBits({false, 0x3FF1, 0xD1B71758E219652C}),  // 1e-4
    X::fromBits({false, 0x3FEE, 0xA7C5AC471B478423}),  // 1e-5
    X::fromBits({false, 0x3FEB, 0x8637BD05AF6C69B6}),  // 1e-6
    X::fromBits({false, 0x3FE7, 0xD6BF94D5E57A42BC}),  // 1e-7
};
template <ArithmeticModel X>
inline constexpr X kNegativeEights[8] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x3FE4, 0xABCC77118461CEFD}),  // 1e-8
    X::fromBits({false, 0x3FC9, 0xE69594BEC44DE15B}),  // 1e-16
    X::fromBits({false, 0x3FAF, 0x9ABE14CD44753B53}),  // 1e-24
    X::fromBits({false, 0x3F94, 0xCFB11EAD453994BA}),  // 1e-32
    X::fromBits({false, 0x3F7A, 0x8B61313BBABCE2C6}),  // 1e-40
    X::fromBits({false, 0x3F5F, 0xBB127C53B17EC159}),  // 1e-48
    X::fromBits({false, 0x3F44, 0xFB158592BE068D2F}),  // 1e-56
};
// |E| <= 346 = 0o532 for negative E: j2 is at most 5.
template <ArithmeticModel X>
inline constexpr X kNegativeSixtyFours[6] = {
    X::fromBits({false, 0x3FFF, 0x8000000000000000}),  // 1e0
    X::fromBits({false, 0x3F2A, 0xA87FEA27A539E9A5}),  // 1e-64
    X::fromBits({false, 0x3E55, 0xDDD0467C64BCE4A1}),  // 1e-128
    X::fromBits({false, 0x3D81, 0x91FF83775423CC06}),  // 1e-192
    X::fromBits({false, 0x3CAC, 0xC0314325637A193A}),  // 1e-256
    X::fromBits({false, 0x3BD7, 0xFD00B897478238D1}),  // 1e-320
};

inline constexpr int kMinDecimalExponent = -346;
inline constexpr int kMaxDecimalExponent = 314;

}  // namespace orbitrax::powers_of_ten
