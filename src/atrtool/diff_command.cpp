#include "atrtool/diff_command.hpp"

#include <algorithm>
#include <cmath>

#include "atrtool/color.hpp"
#include "atrtool/counted_text.hpp"
#include "atrtool/number_text.hpp"
#include "atrtool/record_fields.hpp"
#include "atrtool/record_plausibility.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"
#include "atrtool/ulp_distance.hpp"

namespace orbitrax::atrtool {
namespace {

void appendQuotedText(std::string& out, std::string_view bytes) {
  out += '"';
  appendTableText(out, bytes, NameEncoding::Utf8, true);
  out += '"';
}

std::string valueText(const FieldValue& v, bool trimBlanks) {
  std::string out;
  switch (v.type) {
    case FieldType::Int16: out = std::to_string(v.integer); break;
    case FieldType::Text: appendQuotedText(out, trimBlanks ? withoutTrailingBlanks(v.text) : v.text); break;
    case FieldType::Double: appendDoubleText(out, v.number); break;
    case FieldType::Single: appendSingleText(out, v.single); break;
  }
  return out;
}

// The distance of two floating values of one field; nothing for any other
// field, and for a NaN.
std::optional<std::uint64_t> distanceOf(const FieldValue& a, const FieldValue& b) {
  if (a.type == FieldType::Double) return ulpDistance(a.number, b.number);
  if (a.type == FieldType::Single) {
    const auto d = ulpDistance(a.single, b.single);
    if (d) return *d;
  }
  return std::nullopt;
}

std::string trailingDescription(const RecordReader& r) {
  if (r.trailingBytes().empty()) return "none";
  return std::to_string(r.trailingBytes().size()) + " at offset " + std::to_string(r.trailingOffset());
}

// Reads the records left in r (the one in hand already counted) and writes
// the line for the run of them.
std::uint64_t appendOnlyIn(std::string& out, RecordReader& r, std::string_view color, bool on) {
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
  out += ": only in ";
  appendColored(out, shownInputName(r.path()), color, on);
  out += '\n';
  return last - first + 1;
}

// One file's records, read and tested for plausibility as they come; the
// first that fails is warned of once.
struct Side {
  RecordReader reader;
  EncodedRecord bytes{};
  OrbitRecord record;
  bool warned = false;

  Side(FileApi& files, const std::string& path) : reader(files, path) {}

  bool next(const ToolContext& context) {
    if (!reader.next(bytes)) return false;
    decodeRecord(bytes, record);
    if (!warned) {
      if (const auto what = implausibility(record)) {
        context.out.flush();
        writeDiagnostic(context.err, shownInputName(reader.path()) + ": warning: record " +
                                         std::to_string(reader.recordCount()) + " has " + *what +
                                         ": probably not an .atr file");
        warned = true;
      }
    }
    return true;
  }
};

}  // namespace

RecordDifferences appendRecordDifferences(std::string& out, std::uint64_t recordNumber, const OrbitRecord& a,
                                          const OrbitRecord& b, const DiffOptions& options) {
  RecordDifferences found;
  std::string label;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const FieldValue va = fieldValue(a, i);
    const FieldValue vb = fieldValue(b, i);
    if (sameBits(va, vb)) continue;
    const auto distance = distanceOf(va, vb);
    if (distance && *distance <= options.maxUlps) {
      ++found.withinUlps;
      found.largestWithin = std::max(found.largestWithin, *distance);
      continue;
    }
    ++found.fields;
    if (label.empty()) {
      label = "record " + std::to_string(recordNumber) + " ";
      appendQuotedText(label, withoutTrailingBlanks(std::string_view(a.name.data(), a.name.size())));
      label += ": ";
    }
    out += label;
    out += kRecordFields[i].name;
    out += ": ";
    appendColored(out, valueText(va, i == kNameField), kFirstColor, options.color);
    out += " != ";
    appendColored(out, valueText(vb, i == kNameField), kSecondColor, options.color);
    if (va.type == FieldType::Double || va.type == FieldType::Single)
      out += distance ? " (" + counted(*distance, "ulp") + ")" : std::string(" (NaN)");
    out += '\n';
  }
  return found;
}

int runDiff(const ToolContext& context, const std::string& pathA, const std::string& pathB,
            const DiffOptions& options) {
  try {
    Side a(context.files, pathA);
    Side b(context.files, pathB);
    refuseInputThatIsOutput(context, a.reader.descriptor(), pathA);
    refuseInputThatIsOutput(context, b.reader.descriptor(), pathB);
    std::uint64_t differingRecords = 0;
    std::uint64_t differingFields = 0;
    std::uint64_t withinFields = 0;
    std::uint64_t largestWithin = 0;
    std::uint64_t common = 0;
    std::string lines;
    bool haveA = false;
    bool haveB = false;
    bool stopped = false;
    for (;;) {
      haveA = a.next(context);
      haveB = b.next(context);
      if (!haveA || !haveB) break;
      ++common;
      if (a.bytes == b.bytes) continue;
      lines.clear();
      const RecordDifferences found = appendRecordDifferences(lines, common, a.record, b.record, options);
      withinFields += found.withinUlps;
      largestWithin = std::max(largestWithin, found.largestWithin);
      if (found.fields == 0) continue;
      differingFields += found.fields;
      ++differingRecords;
      if (options.brief) break;
      context.out.write(lines);
      if (options.maxCount && differingRecords == *options.maxCount) {
        stopped = true;
        break;
      }
    }
    lines.clear();
    if (options.brief) {
      const bool differ = differingRecords > 0 || haveA != haveB || a.reader.trailingBytes() != b.reader.trailingBytes() ||
                          (!a.reader.trailingBytes().empty() && a.reader.trailingOffset() != b.reader.trailingOffset());
      if (differ) {
        lines += "Files " + shownInputName(pathA) + " and " + shownInputName(pathB) + " differ\n";
        context.out.write(lines);
      }
      context.out.flush();
      return differ ? 1 : 0;
    }
    std::uint64_t onlyInOne = 0;
    const std::string* longer = nullptr;
    bool trailingDiffers = false;
    if (!stopped) {
      if (haveA) {
        onlyInOne = appendOnlyIn(lines, a.reader, kFirstColor, options.color);
        longer = &pathA;
      } else if (haveB) {
        onlyInOne = appendOnlyIn(lines, b.reader, kSecondColor, options.color);
        longer = &pathB;
      }
      const RecordReader& ra = a.reader;
      const RecordReader& rb = b.reader;
      trailingDiffers = ra.trailingBytes() != rb.trailingBytes() ||
                        (!ra.trailingBytes().empty() && ra.trailingOffset() != rb.trailingOffset());
      if (trailingDiffers) {
        lines += "trailing bytes: " + shownInputName(pathA) + ": " + trailingDescription(ra) + "; " +
                 shownInputName(pathB) + ": " + trailingDescription(rb);
        if (ra.trailingBytes().size() == rb.trailingBytes().size() && ra.trailingOffset() == rb.trailingOffset())
          lines += ", different bytes";
        lines += '\n';
      }
    }
    const bool identical = differingRecords == 0 && onlyInOne == 0 && !trailingDiffers;
    const std::string within = counted(withinFields, "field") + " within " + counted(options.maxUlps, "ulp");
    lines += "summary: ";
    if (identical && withinFields == 0) {
      lines += "identical, " + counted(common, "record");
      if (!a.reader.trailingBytes().empty()) lines += " and " + counted(a.reader.trailingBytes().size(), "trailing byte");
    } else if (identical) {
      lines += "identical within " + counted(options.maxUlps, "ulp") + ", " + counted(common, "record");
      if (!a.reader.trailingBytes().empty()) lines += " and " + counted(a.reader.trailingBytes().size(), "trailing byte");
      lines += "; " + counted(withinFields, "field") + (withinFields == 1 ? " differs" : " differ") +
               " by at most " + counted(largestWithin, "ulp");
    } else {
      lines += std::to_string(differingRecords) + " of " + (stopped ? "the first " : "") + std::to_string(common) +
               " records" + (differingRecords == 1 ? " differs" : " differ");
      if (differingFields > 0) lines += " in " + counted(differingFields, "field");
      if (onlyInOne > 0) lines += "; " + counted(onlyInOne, "record") + " only in " + shownInputName(*longer);
      if (trailingDiffers) lines += "; trailing bytes differ";
      if (withinFields > 0) lines += "; " + within;
      if (stopped) lines += "; the rest is not compared (--max-count " + std::to_string(*options.maxCount) + ")";
    }
    lines += '\n';
    context.out.write(lines);
    context.out.flush();
    return identical ? 0 : 1;
  } catch (const ToolError& e) {
    return endWithToolError(context, e, kDiffTrouble);
  }
}

}  // namespace orbitrax::atrtool
