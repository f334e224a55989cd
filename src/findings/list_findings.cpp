#include "findings/list_findings.hpp"

#include <algorithm>
#include <utility>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "lines/byte_order_mark.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax::findings {
namespace {

// Text after column 127 is shown up to this many bytes.
constexpr std::size_t kShownAfterTheFields = 24;

using Text = FixedText<1024>;

bool isBlank(char c) { return c == ' '; }

std::string_view lineEndName(LineEnd end) {
  switch (end) {
    case LineEnd::Cr: return "CR";
    case LineEnd::CrLf: return "CR LF";
    case LineEnd::Lf: return "LF";
    case LineEnd::EndOfData: break;
  }
  return "no line end";
}

// "FIELD (columns A-B) is "TEXT""
TextBuilder& appendFieldText(TextBuilder& out, const FieldColumns& columns, std::string_view text) {
  return appendFieldColumns(out, columns).append(" is \"").appendEscaped(withoutBlanks(text)).append('"');
}

// A field's value as the converter holds it.
TextBuilder& appendHeld(TextBuilder& out, const FieldColumns& columns, double parsed) {
  if (columns.heldAs == HeldAs::Single) return out.appendNumber(holdAsSingle(parsed));
  return out.appendNumber(parsed);
}

bool isNumeric(const FieldColumns& columns) { return columns.heldAs != HeldAs::Text; }

// The numeric fields' number as read, for the facts and the checks; none
// for a field whose parse fails (its line is an error then).
struct ReadField {
  std::string_view text;
  NumberReport report;
  double value = 0.0;
};
std::optional<ReadField> readField(std::string_view line, const FieldColumns& columns) {
  ReadField field;
  field.text = fieldText(line, columns);
  try {
    field.value = parseNumericFieldWithReport(field.text, field.report);
  } catch (const Failure&) {
    return std::nullopt;
  }
  return field;
}

void checkRange(const FieldColumns& columns, std::string_view text, double parsed, WarningSink& sink) {
  const double held = columns.heldAs == HeldAs::Single ? static_cast<double>(holdAsSingle(parsed)) : parsed;
  std::string_view why;
  switch (columns.field) {
    case AsteroidField::epochMonth:
      if (!(held >= 1.0 && held <= 12.0 && held == static_cast<double>(static_cast<int>(held))))
        why = ": not a month from 1 to 12";
      break;
    case AsteroidField::epochDay:
      if (!(held >= 1.0 && held < 32.0)) why = ": not a day from 1 to 31";
      break;
    case AsteroidField::eccentricity:
      if (held >= 1.0) why = ": 1 or more, not an ellipse";
      if (held < 0.0) why = ": below 0";
      break;
    default:
      break;
  }
  if (why.empty()) return;
  Text t;
  sink.warn(columns.firstColumn, appendFieldText(t.builder(), columns, text).append(why).view());
}

// What the parse ignores of a field's text that is not blank, in the order
// of the columns: a field that holds no number (then false: nothing more
// is to be said of it), or a blank inside the number (but for a tab, which
// has a warning of its own) and text after it.
bool warnIgnoredText(const FieldColumns& columns, const ReadField& field, WarningSink& sink) {
  const std::string_view text = field.text;
  const NumberReport& r = field.report;
  const std::string_view shown = withoutBlanks(text);
  if (!r.anyDigit) {
    Text t;
    appendFieldColumns(t.builder(), columns).append(" holds no number: \"").appendEscaped(shown).append("\" reads as 0");
    sink.warn(columns.firstColumn + static_cast<std::size_t>(shown.data() - text.data()), t.view());
    return false;
  }
  if (r.blankInside && text.find('\t') == std::string_view::npos) {
    std::size_t blank = r.start;
    while (blank < r.end && !isIgnored(text[blank])) ++blank;
    Text t;
    appendFieldText(t.builder(), columns, text).append(": the blank inside the number is ignored, so it reads as ");
    sink.warn(columns.firstColumn + blank, appendHeld(t.builder(), columns, field.value).view());
  }
  std::size_t rest = r.end;
  while (rest < text.size() && isIgnored(text[rest])) ++rest;
  if (rest < text.size()) {
    std::string_view ignored = text.substr(rest);
    while (!ignored.empty() && isIgnored(ignored.back())) ignored.remove_suffix(1);
    Text t;
    appendFieldText(t.builder(), columns, text).append(": \"").appendEscaped(ignored);
    appendHeld(t.builder().append("\" after the number is ignored, so it reads as "), columns, field.value);
    sink.warn(columns.firstColumn + rest, t.view());
  }
  return true;
}

void checkField(const FieldColumns& columns, const ReadField& field, bool cut, const ListFacts& facts,
                WarningSink& sink) {
  const std::string_view text = field.text;
  const NumberReport& r = field.report;
  const std::size_t tab = text.find('\t');
  if (tab != std::string_view::npos) {
    Text t;
    sink.warn(columns.firstColumn + tab,
              appendFieldColumns(t.builder(), columns).append(" holds a tab, which counts as one column").view());
  }
  if (withoutBlanks(text).empty()) {
    Text t;
    if (!cut) sink.warn(columns.firstColumn, appendFieldColumns(t.builder(), columns).append(" is blank and reads as 0").view());
    return;
  }
  if (!warnIgnoredText(columns, field, sink)) return;
  if (r.point != NumberReport::kNone && text[r.point] == ',' && facts.pointsUsual()) {
    Text t;
    appendFieldText(t.builder(), columns, text).append(": a decimal comma, where the rest of the list uses points");
    sink.warn(columns.firstColumn + r.point, t.view());
  }
  checkRange(columns, text, field.value, sink);
}

// The line ends before the end of the last field.
void warnShortLine(std::uint64_t length, WarningSink& sink) {
  const FieldColumns* first = nullptr;  // the first field the line does not reach whole
  for (const FieldColumns& columns : kAsteroidColumns)
    if (isNumeric(columns) && columns.lastColumn() > length) {
      first = &columns;
      break;
    }
  if (first == nullptr) return;
  const bool last = first->field == AsteroidField::copiedSingle2;
  Text t;
  TextBuilder& b = t.builder();
  if (length < first->firstColumn) {
    b.append("the line ends after column ").appendDecimal(length).append(", before ");
    appendFieldColumns(b, *first).append(last ? ", which reads as 0" : " and the fields after it, which read as 0");
  } else {
    b.append("the line ends inside ");
    appendFieldColumns(b, *first).append(", after column ").appendDecimal(length);
    if (!last) b.append("; the fields after it read as 0");
  }
  sink.warn(length + 1, b.view());
}

void checkFields(std::string_view line, std::uint64_t length, const ListFacts& facts, WarningSink& sink) {
  if (length < kLastAsteroidColumn) warnShortLine(length, sink);
  for (const FieldColumns& columns : kAsteroidColumns) {
    if (!isNumeric(columns) || length < columns.firstColumn) continue;
    const auto field = readField(line, columns);
    if (!field) continue;
    checkField(columns, *field, length < columns.lastColumn(), facts, sink);
  }
}

// A character in a column between two numeric fields: a number that ran
// over its field, probably.
void checkBetweenFields(std::string_view line, WarningSink& sink) {
  const FieldColumns* before = nullptr;
  for (const FieldColumns& columns : kAsteroidColumns) {
    if (!isNumeric(columns)) continue;
    if (before != nullptr) {
      for (std::size_t column = before->lastColumn() + 1; column < columns.firstColumn; ++column) {
        if (column > line.size() || isBlank(line[column - 1])) continue;
        Text t;
        t.builder().append("column ").appendDecimal(column).append(" holds \"");
        t.builder().appendEscaped(line.substr(column - 1, 1)).append("\", between ");
        appendFieldColumns(t.builder(), *before).append(" and ");
        sink.warn(column, appendFieldColumns(t.builder(), columns).append("; no field reads it").view());
      }
    }
    before = &columns;
  }
}

void checkBeyondTheFields(std::string_view kept, std::uint64_t length, WarningSink& sink) {
  if (kept.size() <= kLastAsteroidColumn) return;
  const std::string_view beyond = kept.substr(kLastAsteroidColumn);
  std::size_t first = 0;
  while (first < beyond.size() && (beyond[first] == ' ' || beyond[first] == '\t')) ++first;
  if (first == beyond.size()) return;
  std::string_view shown = beyond.substr(first);
  while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.remove_suffix(1);
  const std::uint64_t column = kLastAsteroidColumn + 1 + first;
  const std::uint64_t more = length - (column - 1) - std::min<std::uint64_t>(shown.size(), kShownAfterTheFields);
  Text t;
  t.builder().append("text after column 127, which no field reads: \"");
  t.builder().appendEscaped(shown.substr(0, kShownAfterTheFields)).append('"');
  if (shown.size() > kShownAfterTheFields || length > kept.size())
    t.builder().append(" and ").appendCounted(more, "byte").append(" more");
  sink.warn(column, t.view());
}

// Warnings of one line into a list of findings.
class Collected final : public WarningSink {
 public:
  Collected(std::vector<Finding>& into, std::uint64_t line) : into_(into), line_(line) {}
  void warn(std::uint64_t column, std::string_view words) override {
    into_.push_back({Severity::Warning, line_, column, std::string(words)});
  }

 private:
  std::vector<Finding>& into_;
  std::uint64_t line_;
};

}  // namespace

void ignoredTextWarnings(std::string_view line, WarningSink& sink) {
  for (const FieldColumns& columns : kAsteroidColumns) {
    if (!isNumeric(columns) || line.size() < columns.firstColumn) continue;
    const auto field = readField(line, columns);
    if (!field || withoutBlanks(field->text).empty()) continue;
    warnIgnoredText(columns, *field, sink);
  }
}

void ListFacts::countLine(std::string_view line, std::uint64_t length, LineEnd end) {
  if (end != LineEnd::EndOfData) ++ends[static_cast<std::size_t>(end)];
  if (length == 0) return;
  for (const FieldColumns& columns : kAsteroidColumns) {
    if (!isNumeric(columns)) continue;
    const auto field = readField(line, columns);
    if (!field || field->report.point == NumberReport::kNone) continue;
    if (field->text[field->report.point] == ',') {
      ++commas;
    } else {
      ++points;
    }
  }
}

std::optional<LineEnd> ListFacts::usualEnd() const {
  if (!known) return std::nullopt;
  const auto most = std::max_element(ends.begin(), ends.end());
  for (auto it = ends.begin(); it != ends.end(); ++it)
    if (it != most && *it >= *most) return std::nullopt;
  return static_cast<LineEnd>(most - ends.begin());
}
static_assert(static_cast<int>(LineEnd::Cr) == 0 && static_cast<int>(LineEnd::CrLf) == 1 &&
              static_cast<int>(LineEnd::Lf) == 2);

ListFacts gatherFacts(ByteSource& source, std::span<std::uint8_t> chunk) {
  ListFacts facts;
  ByteOrderMarkSkipper bytes(source);
  LineReader reader(bytes, chunk);
  while (!reader.sourceAtEnd()) {
    const std::string_view line = reader.readSourceLine();
    facts.countLine(line, reader.lastLineLength(), reader.lastLineEnd());
  }
  facts.known = true;
  return facts;
}

void LineChecker::checkLine(std::string_view kept, std::uint64_t length, LineEnd end, std::uint64_t nuls,
                            std::vector<Finding>& out) {
  ++lines_;
  if (length == 0) return;
  ++accepted_;
  const std::string_view line = kept.substr(0, kLastAsteroidColumn);
  OrbitRecord record;
  LineValues values;
  try {
    convertLine(line, record, values);
  } catch (const Failure& failure) {
    Text words;
    const std::size_t column = describeLineFailure(line, values, record, failure.kind, words.builder());
    error(column, words.view(), out);
    return;
  }
  if (accepted_ == recordLimit_ + 1) {
    Text words;
    words.builder().append("record ").appendDecimal(accepted_).append(" would not fit: an .atr file holds at most ");
    words.builder().appendDecimal(recordLimit_).append(" records");
    error(1, words.view(), out);
    return;
  }
  if (!stopLine_) ++records_;
  warnings_.clear();
  Collected sink(warnings_, lines_);
  checkFields(line, length, facts_, sink);
  checkBetweenFields(line, sink);
  checkBeyondTheFields(kept, length, sink);
  if (nuls > 0) {
    Text t;
    t.builder().append("the line holds ").appendCounted(nuls, "NUL byte");
    sink.warn(1, t.builder().append(", which ").append(nuls == 1 ? "is" : "are").append(" dropped before the columns are counted").view());
  }
  if (const auto usual = facts_.usualEnd(); usual && end != LineEnd::EndOfData && end != *usual) {
    Text t;
    t.builder().append("the line ends in ").append(lineEndName(end)).append(", where the list's lines end in ");
    sink.warn(length + 1, t.builder().append(lineEndName(*usual)).view());
  }
  std::stable_sort(warnings_.begin(), warnings_.end(),
                   [](const Finding& a, const Finding& b) { return a.column < b.column; });
  for (Finding& w : warnings_) out.push_back(std::move(w));
  warningCount_ += warnings_.size();
}

void LineChecker::byteOrderMark(std::vector<Finding>& out) {
  out.push_back({Severity::Warning, 1, 1, std::string(kByteOrderMarkWarning)});
  ++warningCount_;
}

void LineChecker::ctrlZ(std::uint64_t line, std::uint64_t column, std::uint64_t after, bool all,
                        std::vector<Finding>& out) {
  Text t;
  t.builder().append("a Ctrl-Z (0x1A) ends the list here; ").append(all ? "the " : "at least ");
  t.builder().appendCounted(after, "byte").append(" after it ").append(after == 1 ? "is" : "are").append(" not read");
  out.push_back({Severity::Warning, line, column, std::string(t.view())});
  ++warningCount_;
}

void LineChecker::error(std::uint64_t column, std::string_view words, std::vector<Finding>& out) {
  if (!stopLine_) stopLine_ = lines_;
  ++errorCount_;
  out.push_back({Severity::Error, lines_, column, std::string(words)});
}

AfterCtrlZ bytesAfterCtrlZ(const LineReader& reader, ByteSource& source, bool readable,
                           std::span<std::uint8_t> chunk) {
  AfterCtrlZ after;
  const auto look = [&](std::span<const std::uint8_t> bytes) {
    after.count += bytes.size();
    for (const std::uint8_t b : bytes)
      if (b != 0x1A && b != ' ' && b != '\t' && b != '\r' && b != '\n' && b != 0) after.data = true;
  };
  look(reader.untakenBytes().subspan(1));
  if (readable) {
    const std::size_t n = source.readSome(chunk.data(), chunk.size());
    look(std::span<const std::uint8_t>(chunk.data(), n));
    after.all = n == 0;
  }
  return after;
}

}  // namespace orbitrax::findings
