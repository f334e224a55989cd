// Expected .atr content for end-to-end tests:
// - expectedRecord(line): the 101 bytes the converter must write for a line,
//   taken from the library's own convertLine + encodeRecord (so the binary is
//   checked to write exactly the record the conversion produces).
// - expectDriverFields(record, line): the fields the driver alone defines,
//   checked independently: name (bytes 2-29), kindCode (42) and
//   referenceYear (91-92, D0 07).
// - expectRecordsFor(fileBytes, lines): file length 101 x lines, and every
//   record as above, in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::e2e {

inline std::string expectedRecord(std::string_view line) {
  OrbitRecord record{};
  LineValues values{};
  convertLine(line.substr(0, 127), record, values);
  EncodedRecord bytes;
  encodeRecord(record, bytes);
  return std::string(bytes.begin(), bytes.end());
}

inline void expectDriverFields(std::string_view record, std::string_view line, std::size_t index) {
  ASSERT_EQ(record.size(), kOrbitRecordSize);
  std::string name(line.substr(0, 28));
  name.resize(28, ' ');
  EXPECT_EQ(record.substr(2, 28), name) << "record " << index + 1;
  EXPECT_EQ(record[42], 'T') << "record " << index + 1;
  EXPECT_EQ(static_cast<unsigned char>(record[91]), 0xD0) << "record " << index + 1;
  EXPECT_EQ(static_cast<unsigned char>(record[92]), 0x07) << "record " << index + 1;
}

inline void expectRecordsFor(std::string_view fileBytes, const std::vector<std::string>& lines) {
  ASSERT_EQ(fileBytes.size(), lines.size() * kOrbitRecordSize);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view record = fileBytes.substr(i * kOrbitRecordSize, kOrbitRecordSize);
    expectDriverFields(record, lines[i], i);
    EXPECT_EQ(record, expectedRecord(lines[i])) << "record " << i + 1;
  }
}

}  // namespace orbitrax::e2e
