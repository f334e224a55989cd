#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "atrtool/record_plausibility.hpp"
#include "dump_records.hpp"

namespace orbitrax::atrtool {
namespace {

// Each test on its own, in the order they are tried.
TEST(RecordPlausibility, WhatEachRecordOfTheConverterHolds) {
  EXPECT_FALSE(implausibility(tests::ceresRecord()));
  struct Case {
    void (*change)(OrbitRecord&);
    const char* what;
  };
  const Case cases[] = {
      {[](OrbitRecord& r) { r.kindCode[0] = 'e'; }, "kindCode \"e\", not \"T\""},
      {[](OrbitRecord& r) { r.kindCode[0] = '\x1B'; }, "kindCode \"\\x1B\", not \"T\""},
      {[](OrbitRecord& r) { r.kindCode[0] = '"'; }, "kindCode \"\\x22\", not \"T\""},
      {[](OrbitRecord& r) { r.referenceYear = 8224; }, "referenceYear 8224, not 2000"},
      {[](OrbitRecord& r) { r.perihelionMonth = 0; }, "perihelionMonth 0, not from 1 to 12"},
      {[](OrbitRecord& r) { r.perihelionMonth = 13; }, "perihelionMonth 13, not from 1 to 12"},
      {[](OrbitRecord& r) {
         r.perihelionYear = -4712;
         r.perihelionMonth = -1;
       },
       "perihelionMonth -1, not from 1 to 12"},
      {[](OrbitRecord& r) {
         r.perihelionYear = -5000;
         r.perihelionMonth = -9;
       },
       "perihelionMonth -9, not from -8 to 12 (a year before -4712)"},
      {[](OrbitRecord& r) { r.isElliptic = 2; }, "isElliptic 2, not 0 or 1"},
      {[](OrbitRecord& r) { r.perihelionDay = std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}); },
       "perihelionDay nan(0x7ff8000000000000), not a finite number"},
      {[](OrbitRecord& r) { r.periodYears = -std::bit_cast<double>(std::uint64_t{0x7FF0000000000000}); },
       "periodYears -inf, not a finite number"},
      {[](OrbitRecord& r) { r.copiedSingle2 = std::bit_cast<float>(std::uint32_t{0x7F800000}); },
       "copiedSingle2 inf, not a finite number"},
      // The first test that fails is the one named.
      {[](OrbitRecord& r) {
         r.isElliptic = 7;
         r.referenceYear = 1;
       },
       "referenceYear 1, not 2000"},
  };
  for (const Case& c : cases) {
    OrbitRecord r = tests::ceresRecord();
    c.change(r);
    EXPECT_EQ(implausibility(r).value_or("plausible"), c.what);
  }
  // What the converter writes for a passage before Julian Day -0.5.
  OrbitRecord ancient = tests::ceresRecord();
  ancient.perihelionYear = -13800;
  for (const std::int16_t month : {std::int16_t{-8}, std::int16_t{0}, std::int16_t{12}}) {
    ancient.perihelionMonth = month;
    EXPECT_FALSE(implausibility(ancient)) << month;
  }
  // Any name, any day, any year.
  OrbitRecord odd = tests::ceresRecord();
  odd.name.fill('\0');
  odd.perihelionDay = -3.25;
  odd.perihelionYear = 32767;
  EXPECT_FALSE(implausibility(odd));
  EXPECT_TRUE(implausibility(tests::foreignRecord()));
  EXPECT_TRUE(implausibility(tests::blankRecord()));
}

}  // namespace
}  // namespace orbitrax::atrtool
