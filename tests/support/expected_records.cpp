#include "support/expected_records.hpp"

#include <gtest/gtest.h>

#include "conversion/line_conversion.hpp"
#include "conversion/line_values.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::support {
namespace {

void expectRecordFields(std::string_view record, std::string_view line, std::size_t index) {
  ASSERT_EQ(record.size(), kOrbitRecordSize);
  std::string name(line.substr(0, 28));
  name.resize(28, ' ');
  EXPECT_EQ(record.substr(2, 28), name) << "record " << index + 1;
  EXPECT_EQ(record[42], 'T') << "record " << index + 1;
  EXPECT_EQ(static_cast<unsigned char>(record[91]), 0xD0) << "record " << index + 1;
  EXPECT_EQ(static_cast<unsigned char>(record[92]), 0x07) << "record " << index + 1;
}

}  // namespace

std::string expectedRecord(std::string_view line) {
  OrbitRecord record{};
  LineValues values{};
  convertLine(line.substr(0, 127), record, values);
  EncodedRecord bytes;
  encodeRecord(record, bytes);
  return std::string(bytes.begin(), bytes.end());
}

void expectRecordsFor(std::string_view fileBytes, const std::vector<std::string>& lines) {
  ASSERT_EQ(fileBytes.size(), lines.size() * kOrbitRecordSize);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view record = fileBytes.substr(i * kOrbitRecordSize, kOrbitRecordSize);
    expectRecordFields(record, lines[i], i);
    EXPECT_EQ(record, expectedRecord(lines[i])) << "record " << i + 1;
  }
}

}  // namespace orbitrax::support
