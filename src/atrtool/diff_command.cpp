#include "atrtool/diff_command.hpp"

#include <cmath>
#include <optional>

#include "atrtool/counted_text.hpp"
#include "atrtool/number_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"
#include "atrtool/ulp_distance.hpp"

namespace orbitrax::atrtool {
namespace {

void appendValue(std::string& out, const FieldValue& v, bool trimBlanks) {
  switch (v.type) {
    case FieldType::Int16: out += std::to_string(v.integer); return;
    case FieldType::Text:
      out += '"';
      appendEscapedText(out, trimBlanks ? withoutTrailingBlanks(v.text) : v.text, true);
      out += '"';
      return;
    case FieldType::Double: appendDoubleText(out, v.number); return;
    case FieldType::Single: appendSingleText(out, v.single); return;
  }
}

template <typename Float>
void appendDistance(std::string& out, Float a, Float b) {
  const auto distance = ulpDistance(a, b);
  if (!distance) {
    out += " (NaN)";
    return;
  }
  out += " (" + counted(*distance, "ulp") + ")";
}

std::string trailingDescription(const RecordReader& r) {
  if (r.trailingBytes().empty()) return "none";
  return std::to_string(r.trailingBytes().size()) + " at offset " + std::to_string(r.trailingOffset());
}

// Reads the records left in r (the one in hand already counted) and writes
// the line for the run of them.
std::uint64_t appendOnlyIn(std::string& out, RecordReader& r) {
  const std::uint64_t first = r.recordCount();
  EncodedRecord skipped;
  while (r.next(skipped)) {
  }
  const std::uint64_t last = r.recordCount();
  if (first == last) {
    out += "record " + std::to_string(first);
  } else {
    out += "records " + std::to_string(first) + "-" + std::to_string(last);
  }
  out += ": only in " + shownName(r.path()) + "\n";
  return last - first + 1;
}

}  // namespace

std::size_t appendRecordDifferences(std::string& out, std::uint64_t recordNumber, const OrbitRecord& a,
                                    const OrbitRecord& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const FieldValue va = fieldValue(a, i);
    const FieldValue vb = fieldValue(b, i);
    if (sameBits(va, vb)) continue;
    ++count;
    out += "record " + std::to_string(recordNumber) + ": ";
    out += kRecordFields[i].name;
    out += ": ";
    appendValue(out, va, i == kNameField);
    out += " != ";
    appendValue(out, vb, i == kNameField);
    if (va.type == FieldType::Double) appendDistance(out, va.number, vb.number);
    if (va.type == FieldType::Single) appendDistance(out, va.single, vb.single);
    out += '\n';
  }
  return count;
}

int runDiff(FileApi& files, const std::string& pathA, const std::string& pathB, TextSink& out, TextSink& err) {
  try {
    RecordReader a(files, pathA);
    RecordReader b(files, pathB);
    EncodedRecord bytesA;
    EncodedRecord bytesB;
    OrbitRecord recordA;
    OrbitRecord recordB;
    std::uint64_t differingRecords = 0;
    std::uint64_t differingFields = 0;
    std::uint64_t common = 0;
    std::string lines;
    bool haveA = false;
    bool haveB = false;
    for (;;) {
      haveA = a.next(bytesA);
      haveB = b.next(bytesB);
      if (!haveA || !haveB) break;
      ++common;
      if (bytesA == bytesB) continue;
      decodeRecord(bytesA, recordA);
      decodeRecord(bytesB, recordB);
      lines.clear();
      differingFields += appendRecordDifferences(lines, common, recordA, recordB);
      ++differingRecords;
      out.write(lines);
    }
    lines.clear();
    std::uint64_t onlyInOne = 0;
    const std::string* longer = nullptr;
    if (haveA) {
      onlyInOne = appendOnlyIn(lines, a);
      longer = &pathA;
    } else if (haveB) {
      onlyInOne = appendOnlyIn(lines, b);
      longer = &pathB;
    }
    const bool trailingDiffers = a.trailingBytes() != b.trailingBytes() ||
                                 (!a.trailingBytes().empty() && a.trailingOffset() != b.trailingOffset());
    if (trailingDiffers) {
      lines += "trailing bytes: " + shownName(pathA) + ": " + trailingDescription(a) + "; " + shownName(pathB) + ": " +
               trailingDescription(b);
      if (a.trailingBytes().size() == b.trailingBytes().size() && a.trailingOffset() == b.trailingOffset())
        lines += ", different bytes";
      lines += '\n';
    }
    const bool identical = differingRecords == 0 && onlyInOne == 0 && !trailingDiffers;
    lines += "summary: ";
    if (identical) {
      lines += "identical, " + counted(common, "record");
      if (!a.trailingBytes().empty()) lines += " and " + counted(a.trailingBytes().size(), "trailing byte");
    } else {
      lines += std::to_string(differingRecords) + " of " + std::to_string(common) + " records" +
               (differingRecords == 1 ? " differs" : " differ");
      if (differingFields > 0) lines += " in " + counted(differingFields, "field");
      if (onlyInOne > 0) lines += "; " + counted(onlyInOne, "record") + " only in " + shownName(*longer);
      if (trailingDiffers) lines += "; trailing bytes differ";
    }
    lines += '\n';
    out.write(lines);
    out.flush();
    return identical ? 0 : 1;
  } catch (const ToolError& e) {
    try {
      out.flush();
    } catch (const ToolError&) {
    }
    writeDiagnostic(err, e.message);
    return kDiffTrouble;
  }
}

}  // namespace orbitrax::atrtool
