// The model's stored operations (storedDifference, storedQuotient,
// dayWithHours: an operation and its store to double in one; and the pair
// of threeHalvesPowers, which a backend may decline): on rows whose
// results were worked out in exact rational arithmetic, among them those
// where the machine's one rounding differs from the model's two; on the
// differential cases against the extended operation and store each stands
// for, checked and unchecked; and for dayWithHours slices of its proof over
// every hours value its shorter way takes (the whole domain:
// tests/proofs/prove_stored_operations.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/failure.hpp"
#include "conversion/extended.hpp"
#include "conversion/extended_soft.hpp"
#include "support/bits.hpp"
#include "support/extended_cases.hpp"
#include "support/failures.hpp"
#include "support/stored_operation_proofs.hpp"

namespace orbitrax {
namespace {

using support::bitsOf;
using support::failureOf;
using support::opaque;

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();

struct Row {
  const char* what;
  double a;
  double b;
  double result;  // where no fault
  std::optional<FailureKind> fault;
};

// Each row checked (the result, or the fault raised) and unchecked (the
// result with an empty record, or a record holding something).
template <class Apply, std::size_t N>
void expectRows(const Row (&rows)[N], Apply apply) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    double got = 0;
    EXPECT_EQ(failureOf([&] { got = apply(Extended{}, opaque(row.a), opaque(row.b)); }), row.fault);
    if (!row.fault) {
      EXPECT_EQ(bitsOf(got), bitsOf(row.result));
    }
    clearFaultRecord();
    const double unchecked = apply(UncheckedExtended{}, opaque(row.a), opaque(row.b));
    if (row.fault) {
      EXPECT_NE(recordedFaults(), 0);
    } else {
      EXPECT_EQ(recordedFaults(), 0);
      EXPECT_EQ(bitsOf(unchecked), bitsOf(row.result));
    }
    clearFaultRecord();
  }
}

const Row kDifferences[] = {
    {"exact", 2459800.5, 0.25, 2459800.25, {}},
    {"two roundings: 1 + 2^-53 + 2^-66 reaches the midpoint 1 + 2^-53 at 64 bits, then 1 (even); once, 1 + 2^-52",
     1.0, -0x1.0008p-53, 1.0, {}},
    {"a passage where the two roundings meet a midpoint (once: ...6d5)", 0x1.2c3424p+21, 0x1.5581b1d92b7ffp+9,
     0x1.2c1ecbe4e26d4p+21, {}},
    {"an exact tie of 54 bits rounds to even, both ways", 1.0, -0x1p-53, 1.0, {}},
    {"cancellation gives +0", 3.75, 3.75, 0.0, {}},
    {"-0 - +0 is -0", -0.0, 0.0, -0.0, {}},
    {"a subnormal difference, exact", 0x1.0000000000001p-1022, kMinNormal, 0x0.0000000000001p-1022, {}},
    {"operands 80 places apart", 1.0, 0x1p-80, 1.0, {}},
    {"past the double range: Overflow at the store", kMax, -kMax, 0, FailureKind::Overflow},
};

const Row kQuotients[] = {
    {"exact", 2.5, 0.5, 5.0, {}},
    {"two roundings meet a midpoint (once: ...f85)", 208.627, 0.283005777, 0x1.7097670532f84p+9, {}},
    {"a mean anomaly over a daily motion", 334.3272, 0x1.c14d7a1b7d9b1p-3, 0x1.7cfaff2b426a8p+10, {}},
    {"next to a power of two", 0x1.fffffffffffffp0, 0x1.0000000000001p0, 0x1.ffffffffffffdp0, {}},
    {"a subnormal quotient", kMinNormal, 4.0, 0x0.4p-1022, {}},
    {"+0 over a negative is -0", 0.0, -3.0, -0.0, {}},
    {"past the double range: Overflow at the store", kMax, 0.5, 0, FailureKind::Overflow},
    {"x / 0: DivisionByZero", 1.0, 0.0, 0, FailureKind::DivisionByZero},
    {"0 / 0: Overflow (invalid)", 0.0, -0.0, 0, FailureKind::Overflow},
};

TEST(StoredOperations, DifferenceRows) {
  expectRows(kDifferences, [](auto e, double a, double b) { return decltype(e)::storedDifference(a, b); });
}

TEST(StoredOperations, QuotientRows) {
  expectRows(kQuotients, [](auto e, double a, double b) { return decltype(e)::storedQuotient(a, b); });
}

// wholeDay + hours / 24: the day and hours of a recent Julian Day (whole
// days 0 to 31, hours multiples of 2^-28 up to 24), and beside them values
// the shorter way leaves to the evaluation.
TEST(StoredOperations, DayWithHoursRows) {
  struct DayRow {
    const char* what;
    std::int16_t wholeDay;
    float hours;
    double result;
  };
  const DayRow rows[] = {
      {"midnight", 9, 0.0f, 9.0},
      {"hours of exactly 24 make the next day", 21, 24.0f, 22.0},
      {"the largest hours below 24 of the last day", 31, 0x1.7ffffep4f, 0x1.ffffffeaaaaabp+4},
      {"the smallest hours, 2^-28", 0, 0x1p-28f, 0x1.5555555555555p-33},
      {"a third of a day's hours", 9, 0x1.555556p-2f, 0x1.2071c71caaaabp+3},
      {"hours not a multiple of 2^-28", 3, 0x1p-40f, 0x1.8000000000055p+1},
      {"a negative whole day and hours", -7, -12.0f, -7.5},
      {"past the last day of the shorter way", 32, 12.0f, 32.5},
  };
  for (const DayRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(bitsOf(Extended::dayWithHours(opaque(row.wholeDay), opaque(row.hours))), bitsOf(row.result));
    EXPECT_EQ(bitsOf(UncheckedExtended::dayWithHours(opaque(row.wholeDay), opaque(row.hours))), bitsOf(row.result));
  }
  EXPECT_EQ(recordedFaults(), 0);
}

// threeHalvesPowers with the Gaussian constant, on rows worked out in
// exact rational arithmetic (each of the model's roundings to 64 bits, the
// root's from its exact value, then the store), among them axes whose exact
// power or quotient rounds once to another double than the model's two
// roundings give: the software backend declines those, the machine's
// products and quotients on a power of two and the axes outside its domain, and decides the others to
// the rows' bits; the derivation's way (the pair where decided, else the
// evaluations) gives the rows' bits on the build's own backend.
TEST(StoredOperations, ThreeHalvesPowersRows) {
  struct PowersRow {
    const char* what;
    double a;
    bool decided;
    double power;
    double quotient;
  };
  constexpr double kGauss = 0.9856076686;
  const PowersRow rows[] = {
      {"a real orbit's axis", 2.7651, true, 0x1.264529bc13459p+2, 0x1.b700d6d0306b7p-3},
      {"an exact root and product", 2.25, true, 3.375, 0x1.2b0a692e9b225p-2},
      {"the power's two roundings meet a midpoint (once: ...e89)", 9.757, false, 0x1.e7a26fc30ae8ap+4,
       0x1.08ec458ea3033p-5},
      {"the quotient's two roundings meet a midpoint (once: ...158)", 4.5361, false, 0x1.35273fb1089e7p+3,
       0x1.a1de72dcbc159p-4},
      {"a product on a power of two (1)", 1.0, false, 1.0, kGauss},
      {"a product on a power of two (8)", 4.0, false, 8.0, 0x1.f8a1917ea5c9fp-4},
      {"a quotient on a power of two (1)", 0x1.fb1357be68411p-1, false, 0x1.f8a1917ea5c9fp-1, 1.0},
      {"the lowest binade of the domain", 0x1.8p-600, true, 0x1.d64d51e0db1c6p-900, 0x1.12afb77114164p+899},
      {"the binade below it, whose power rounds twice", 0x1.fffffffffffffp-601, false, 0x1.ffffffffffffep-901,
       0x1.f8a1917ea5ca0p+899},
      {"the binade below the domain", 0x1.8p-601, false, 0x1.4c8dc2e423980p-901, 0x1.847718ccc26afp+900},
      {"the binade above the domain", 0x1.8p+601, false, 0x1.4c8dc2e423980p+902, 0x1.847718ccc26afp-903},
  };
  for (const PowersRow& row : rows) {
    SCOPED_TRACE(row.what);
    if constexpr (soft::detail::kMachineDoubles) {
      for (const ThreeHalvesPowers p : {soft::Extended::threeHalvesPowers(opaque(row.a), opaque(kGauss)),
                                        soft::UncheckedExtended::threeHalvesPowers(opaque(row.a), opaque(kGauss))}) {
        EXPECT_EQ(p.decided, row.decided);
        if (p.decided) {
          EXPECT_EQ(bitsOf(p.power), bitsOf(row.power));
          EXPECT_EQ(bitsOf(p.quotient), bitsOf(row.quotient));
        }
      }
    }
    const double a = opaque(row.a);
    ThreeHalvesPowers p = Extended::threeHalvesPowers(a, kGauss);
    if (!p.decided) p = support::threeHalvesEvaluations<Extended>(a, kGauss);
    EXPECT_EQ(bitsOf(p.power), bitsOf(row.power));
    EXPECT_EQ(bitsOf(p.quotient), bitsOf(row.quotient));
  }
  EXPECT_EQ(recordedFaults(), 0);
  EXPECT_EQ(soft::recordedFaults(), 0);
}

// Whatever an evaluation would fault on, or the double unit cannot show
// normal, is declined: an axis or constant of no positive normal value,
// or a constant outside 2^-100 to 2^101.
TEST(StoredOperations, ThreeHalvesPowersDeclineOutsideTheirDomain) {
  const std::pair<double, double> declined[] = {
      {-2.7651, 0.9856076686}, {0.0, 0.9856076686},  {-0.0, 0.9856076686},   {0x1p-1070, 0.9856076686},
      {kMax, 0.9856076686},    {2.7651, -0.9856076686}, {2.7651, 0.0},        {2.7651, 0x1.8p-101},
      {2.7651, 0x1.8p+101},    {2.7651, kMinNormal}};
  for (const auto& [a, k] : declined) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << a << ", " << k);
    EXPECT_FALSE(soft::Extended::threeHalvesPowers(opaque(a), opaque(k)).decided);
  }
  if constexpr (soft::detail::kMachineDoubles) {
    EXPECT_TRUE(soft::Extended::threeHalvesPowers(opaque(2.7651), opaque(0x1.8p-100)).decided);
    EXPECT_TRUE(soft::Extended::threeHalvesPowers(opaque(2.7651), opaque(0x1.8p+100)).decided);
  }
}

// The differential cases of each stored operation (support/extended_cases.hpp,
// biased to the midpoints, the range's ends and the faults), on the build's
// backend: the operation against the extended evaluation it stands for,
// checked (bits or fault kind) and unchecked (the record and the bits).
TEST(StoredOperations, AreTheExtendedEvaluationOnTheDifferentialCases) {
  using support::Operation;
  for (const auto& pairing : {std::pair{Operation::UncheckedStoredDifference, Operation::Subtract},
                              std::pair{Operation::UncheckedStoredQuotient, Operation::Divide},
                              std::pair{Operation::UncheckedDayWithHours, Operation::Add}}) {
    // Named variables, not a structured binding: the lambdas below capture
    // the evaluation, which clang 14 refuses for a binding.
    const Operation op = pairing.first;
    const Operation evaluation = pairing.second;
    SCOPED_TRACE(support::kOperationNames[static_cast<int>(op)]);
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < 200000; ++i) {
      const support::Operands in = support::operands(op, 0x57031u, i);
      const double givenA = std::bit_cast<double>(in.a.significand), givenB = std::bit_cast<double>(in.b.significand);
      const auto givenDay = static_cast<std::int16_t>(in.a.significand);
      const auto givenHours = std::bit_cast<float>(static_cast<std::uint32_t>(in.b.significand));
      // Each evaluation takes its operands through memory and gives its
      // result through memory: the operands so that the compiler cannot
      // take one evaluation's result for another's of the same expression
      // (computed before the record was cleared), the result because the
      // x87 unit's flags wait only for what has been stored, the record's
      // precondition.
      // The stored operation (storedWay) or the evaluation it stands for.
      const auto run = [&](auto e, bool storedWay) -> std::uint64_t {
        using E = decltype(e);
        const double a = support::opaque(givenA), b = support::opaque(givenB);
        const std::int16_t wholeDay = support::opaque(givenDay);
        const float hours = support::opaque(givenHours);
        switch (evaluation) {
          case Operation::Subtract:
            return bitsOf(support::opaque(storedWay ? E::storedDifference(a, b) : (E(a) - E(b)).toDouble()));
          case Operation::Divide:
            return bitsOf(support::opaque(storedWay ? E::storedQuotient(a, b) : (E(a) / E(b)).toDouble()));
          default:
            return bitsOf(support::opaque(storedWay ? E::dayWithHours(wholeDay, hours)
                                                    : (E(wholeDay) + E(hours) / E(24.0)).toDouble()));
        }
      };
      std::uint64_t expected = 0, got = 0;
      const auto expectedFault = failureOf([&] { expected = run(Extended{}, false); });
      const auto gotFault = failureOf([&] { got = run(Extended{}, true); });
      clearFaultRecord();
      const std::uint64_t uncheckedExpected = run(UncheckedExtended{}, false);
      const std::uint8_t expectedRecord = recordedFaults();
      clearFaultRecord();
      const std::uint64_t unchecked = run(UncheckedExtended{}, true);
      const std::uint8_t record = recordedFaults();
      clearFaultRecord();
      const bool same = gotFault == expectedFault && (expectedFault || got == expected) &&
                        (record != 0) == (expectedRecord != 0) && (record != 0 || unchecked == uncheckedExpected);
      if (!same && ++mismatches <= 5) ADD_FAILURE() << "case " << i << std::hexfloat << ": " << givenA << ", " << givenB;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// Slices of the proof of dayWithHours: every single that its shorter way
// takes among the smallest (2^-28 to 2^-21), the first 2^16 from 1 on and
// the last 2^16 below 24 with 16 patterns past it, each with the whole days
// -1 to 32.
TEST(StoredOperations, DayWithHoursSlicesOfItsProof) {
  for (const auto& [first, end] : {std::pair<std::uint64_t, std::uint64_t>{0x31800000u, 0x35000000u},
                                   {0x3F800000u, 0x3F810000u},
                                   {0x41BF0000u, 0x41C00010u}}) {
    const support::ProofTally t = support::proveDayWithHours(first, end);
    EXPECT_EQ(t.mismatches, 0u) << t.firstMismatch;
    EXPECT_GT(t.inDomain, 0u);
  }
}

}  // namespace
}  // namespace orbitrax
