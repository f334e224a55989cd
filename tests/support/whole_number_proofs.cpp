#include "support/whole_number_proofs.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/integer_bits.hpp"
#include "conversion/julian_day.hpp"

namespace orbitrax::support {

void ProofTally::add(const ProofTally& other) {
  inputs += other.inputs;
  inDomain += other.inDomain;
  if (mismatches == 0 && other.mismatches != 0) firstMismatch = other.firstMismatch;
  mismatches += other.mismatches;
}

namespace {

// Which failure kind a call raised, as a number (-1 for none).
template <typename F>
int failureKindOf(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return static_cast<int>(failure.kind);
  }
  return -1;
}

struct DateOutcome {
  int failure = -1;
  std::int16_t wholeDay = 0;
  std::uint32_t hoursBits = 0;
  std::int16_t month = 0;
  std::int16_t year = 0;
  friend bool operator==(const DateOutcome&, const DateOutcome&) = default;
};

DateOutcome dateOutcome(CalendarDate (*convert)(double), double julianDay) {
  DateOutcome o;
  CalendarDate date;
  o.failure = failureKindOf([&] { date = convert(julianDay); });
  if (o.failure < 0) {
    o.wholeDay = date.wholeDay;
    o.hoursBits = std::bit_cast<std::uint32_t>(date.hours);
    o.month = date.month;
    o.year = date.year;
  }
  return o;
}

std::ostream& operator<<(std::ostream& os, const DateOutcome& o) {
  if (o.failure >= 0) return os << "failure " << o.failure;
  return os << "day " << o.wholeDay << " hours 0x" << std::hex << o.hoursBits << std::dec << " month " << o.month
            << " year " << o.year;
}

void mismatch(ProofTally& tally, const std::string& what) {
  if (tally.mismatches++ == 0) tally.firstMismatch = what;
}

}  // namespace

ProofTally proveDateFromJulianDay(std::int64_t firstZ, std::int64_t lastZ) {
  ProofTally tally;
  for (std::int64_t z = firstZ; z <= lastZ; ++z) {
    // Every value below is exact: |Z| <= 2^25 leaves the doubles near Z
    // steps of 2^-27 or finer.
    const double zd = static_cast<double>(z);
    const double atZ = zd - 0.5;  // T = Z
    const double julianDays[] = {
        atZ,
        std::nextafter(atZ, -std::numeric_limits<double>::infinity()),
        std::nextafter(atZ, std::numeric_limits<double>::infinity()),
        zd - 0.125,  // T = Z + 0.375
        zd - 0.875,  // T = Z - 0.375
        std::nextafter(zd + 0.5, -std::numeric_limits<double>::infinity()),  // T just below Z + 1
    };
    for (const double jd : julianDays) {
      ++tally.inputs;
      if (inWholeDayDomain(jd)) ++tally.inDomain;
      const DateOutcome fast = dateOutcome(dateFromJulianDay, jd);
      const DateOutcome stepwise = dateOutcome(dateFromJulianDayStepwise, jd);
      // The unchecked operations: the same outcome, and nothing recorded
      // where nothing failed.
      clearFaultRecord();
      const DateOutcome unchecked = dateOutcome(dateFromJulianDayUnchecked, jd);
      const bool recorded = recordedFaults() != 0;
      if (fast != stepwise || unchecked != stepwise || (stepwise.failure < 0 && recorded)) {
        std::ostringstream what;
        what << std::hexfloat << "julianDay " << jd << std::defaultfloat << " (Z " << z << "): " << fast
             << ", unchecked " << unchecked << (recorded ? " (a fault recorded)" : "") << ", stepwise " << stepwise;
        mismatch(tally, what.str());
      }
    }
  }
  return tally;
}

ProofTally proveJulianDayFromDate(std::int32_t firstYear, std::int32_t lastYear, std::int32_t firstMonth,
                                  std::int32_t lastMonth) {
  const float belowLimit = std::nextafter(10000.0f, 0.0f);
  const float days[] = {belowLimit, -belowLimit, 10000.0f, 0.0f, -0.0f, 0x1p-149f, 1.0f, 31.75f, -17.5f};
  ProofTally tally;
  for (std::int32_t year = firstYear; year <= lastYear; ++year) {
    const auto y = static_cast<float>(year);  // exact: |year| < 2^24
    for (std::int32_t month = firstMonth; month <= lastMonth; ++month) {
      const auto m = static_cast<float>(month);
      for (const float day : days) {
        ++tally.inputs;
        if (inWholeDateDomain(day, m, y)) ++tally.inDomain;
        double fast = 0.0;
        double stepwise = 0.0;
        const int fastFailure = failureKindOf([&] { fast = julianDayFromDate(day, m, y); });
        const int stepwiseFailure = failureKindOf([&] { stepwise = julianDayFromDateStepwise(day, m, y); });
        if (fastFailure != stepwiseFailure ||
            std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(stepwise)) {
          std::ostringstream what;
          what << std::hexfloat << "day " << day << " month " << month << " year " << year << ": " << fast
               << " (failure " << fastFailure << "), stepwise " << stepwise << " (failure " << stepwiseFailure
               << ")";
          mismatch(tally, what.str());
        }
      }
    }
  }
  return tally;
}

ProofTally proveWholeValueOf(std::uint64_t firstBits, std::uint64_t endBits) {
  const Extended twoTo31(0x1p31f);
  ProofTally tally;
  for (std::uint64_t bits = firstBits; bits < endBits; ++bits) {
    const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    ++tally.inputs;
    // The reference: a finite x is whole when trunc leaves it unchanged.
    bool whole = false;
    if ((bits & 0x7F80'0000u) != 0x7F80'0000u) {
      const Extended xe(x);
      whole = trunc(xe) == xe && abs(xe) < twoTo31;
    }
    const std::optional<std::int32_t> got = wholeValueOf(x);
    if (got) ++tally.inDomain;
    const bool same = got.has_value() == whole && (!got || Extended(static_cast<double>(*got)) == Extended(x));
    if (!same) {
      std::ostringstream what;
      what << "bits 0x" << std::hex << bits << std::dec << ": ";
      if (got) what << *got; else what << "none";
      what << ", expected " << (whole ? "a whole number" : "none");
      mismatch(tally, what.str());
    }
  }
  return tally;
}

ProofTally proveTruncatedInteger(unsigned firstExponent, unsigned lastExponent, unsigned samplesPerBinade,
                                 std::uint64_t seed) {
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
  const Extended twoTo63(0x1p63);
  std::mt19937_64 random(seed);
  ProofTally tally;
  auto check = [&](std::uint64_t bits) {
    const auto x = std::bit_cast<double>(bits);
    ++tally.inputs;
    std::optional<Extended> expected;  // trunc(x) where |x| < 2^63
    if (((bits >> 52) & 0x7FFu) != 0x7FFu) {
      const Extended xe(x);
      if (abs(xe) < twoTo63) expected = trunc(xe);
    }
    if (expected) ++tally.inDomain;
    const std::int64_t got = Extended::truncatedInteger(x);
    const std::int64_t gotUnchecked = UncheckedExtended::truncatedInteger(x);
    // Every whole number below 2^63 is exact in the extended format.
    const bool same = gotUnchecked == got && (expected ? Extended::fromInteger(got) == *expected
                                                       : got == std::numeric_limits<std::int64_t>::min());
    if (!same) {
      std::ostringstream what;
      what << std::hexfloat << "x " << x << std::dec << ": " << got << ", unchecked " << gotUnchecked
           << (expected ? ", expected trunc(x)" : ", expected INT64_MIN");
      mismatch(tally, what.str());
    }
  };
  for (unsigned exponent = firstExponent; exponent <= lastExponent; ++exponent) {
    for (const std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
      const std::uint64_t head = sign | (std::uint64_t{exponent} << 52);
      for (const std::uint64_t fraction : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 51, kFractionMask})
        check(head | fraction);
      // Fraction bits below the unit of a whole number of this binade.
      const int e = static_cast<int>(exponent) - 1023;
      const std::uint64_t belowUnit =
          e < 0 ? kFractionMask : (e >= 52 ? 0 : (std::uint64_t{1} << (52 - e)) - 1);
      for (unsigned i = 0; i < samplesPerBinade; ++i) {
        std::uint64_t fraction = random() & kFractionMask;
        if (i % 2 == 1) {
          fraction &= ~belowUnit;  // whole, then perhaps one unit off
          const std::uint64_t r = random() % 3;
          if (r == 1) fraction = (fraction + 1) & kFractionMask;
          if (r == 2) fraction = (fraction - 1) & kFractionMask;
        }
        check(head | fraction);
      }
    }
  }
  return tally;
}

}  // namespace orbitrax::support
