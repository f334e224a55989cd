#include "atrtool/check_command.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "atrtool/color.hpp"
#include "atrtool/counted_text.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"
#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "conversion/line_values.hpp"
#include "conversion/numeric_text.hpp"
#include "lines/line_reader.hpp"
#include "lines/source_file.hpp"

namespace orbitrax::atrtool {
namespace {

// Bytes of a line kept beyond the last field, to see what stands there.
constexpr std::size_t kKeptForTheLook = 512;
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

// "FIELD (columns A-B)"
TextBuilder& appendField(TextBuilder& out, const FieldColumns& columns) {
  out.append(fieldName(columns.field)).append(" (columns ").appendDecimal(columns.firstColumn).append('-');
  return out.appendDecimal(columns.lastColumn()).append(')');
}

// "FIELD (columns A-B) is "TEXT""
TextBuilder& appendFieldText(TextBuilder& out, const FieldColumns& columns, std::string_view text) {
  return appendField(out, columns).append(" is \"").appendEscaped(withoutBlanks(text)).append('"');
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

// What a first reading of the whole list tells about its usual form.
struct ListFacts {
  bool known = false;
  std::array<std::uint64_t, 3> ends{};  // lines ended by CR, CR LF, LF
  std::uint64_t points = 0;             // numbers whose point is a '.'
  std::uint64_t commas = 0;             // and a ','

  void countLine(std::string_view line, std::uint64_t length, LineEnd end) {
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
  // The line end of more lines than each other one.
  std::optional<LineEnd> usualEnd() const {
    if (!known) return std::nullopt;
    const auto most = std::max_element(ends.begin(), ends.end());
    for (auto it = ends.begin(); it != ends.end(); ++it)
      if (it != most && *it >= *most) return std::nullopt;
    return static_cast<LineEnd>(most - ends.begin());
  }
  bool pointsUsual() const { return known && points > commas; }
};
static_assert(static_cast<int>(LineEnd::Cr) == 0 && static_cast<int>(LineEnd::CrLf) == 1 &&
              static_cast<int>(LineEnd::Lf) == 2);

ListFacts gatherFacts(SourceFile& source, std::vector<std::uint8_t>& chunk) {
  ListFacts facts;
  LineReader reader(source, chunk);
  while (!reader.sourceAtEnd()) {
    const std::string_view line = reader.readSourceLine();
    facts.countLine(line, reader.lastLineLength(), reader.lastLineEnd());
  }
  facts.known = true;
  return facts;
}

// One finding, placed at a column of its line.
struct Finding {
  std::uint64_t column;
  std::string text;  // after "warning: "
};

class Checker {
 public:
  Checker(const std::string& path, const ListFacts& facts, const CheckOptions& options)
      : shownPath_(shownInputName(path)), facts_(facts), options_(options) {}

  // The findings of one line, appended to out.
  void checkLine(std::string_view kept, std::uint64_t length, LineEnd end, std::uint64_t nuls, std::string& out) {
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
    if (accepted_ == options_.recordLimit + 1) {
      Text words;
      words.builder().append("record ").appendDecimal(accepted_).append(" would not fit: an .atr file holds at most ");
      words.builder().appendDecimal(options_.recordLimit).append(" records");
      error(1, words.view(), out);
      return;
    }
    if (!stopLine_) ++records_;
    warnings_.clear();
    checkFields(line, length);
    checkBetweenFields(line);
    checkBeyondTheFields(kept, length);
    if (nuls > 0) {
      Text t;
      t.builder().append("the line holds ").append(counted(nuls, "NUL byte"));
      warn(1, t.builder().append(", which ").append(nuls == 1 ? "is" : "are").append(" dropped before the columns are counted").view());
    }
    if (const auto usual = facts_.usualEnd(); usual && end != LineEnd::EndOfData && end != *usual) {
      Text t;
      t.builder().append("the line ends in ").append(lineEndName(end)).append(", where the list's lines end in ");
      warn(length + 1, t.builder().append(lineEndName(*usual)).view());
    }
    std::stable_sort(warnings_.begin(), warnings_.end(),
                     [](const Finding& a, const Finding& b) { return a.column < b.column; });
    for (const Finding& w : warnings_) emit(w.column, "warning", w.text, out);
    warningCount_ += warnings_.size();
  }

  // A 0x1A ends the data at LINE:COLUMN with `after` bytes seen behind it,
  // some of which are no blank, CR, LF or NUL; `all`: no more follow them.
  void ctrlZ(std::uint64_t line, std::uint64_t column, std::uint64_t after, bool all, std::string& out) {
    Text t;
    t.builder().append("a Ctrl-Z (0x1A) ends the list here; ").append(all ? "the " : "at least ");
    t.builder().append(counted(after, "byte"));
    emit(line, column, "warning", t.builder().append(" after it ").append(after == 1 ? "is" : "are").append(" not read").view(),
         out);
    ++warningCount_;
  }

  // With named, the list's name after "summary: ".
  void summary(std::string& out, bool named) const {
    out += "summary: ";
    if (named) out += shownPath_ + ": ";
    out += counted(lines_, "line");
    out += "; orbitrax would write ";
    out += counted(records_, "record");
    if (stopLine_) {
      out += " and stop at line ";
      out += std::to_string(*stopLine_);
    }
    out += "; ";
    out += counted(errorCount_, "error");
    out += ", ";
    out += counted(warningCount_, "warning");
    out += '\n';
  }

  std::uint64_t lines() const { return lines_; }
  int status() const { return stopLine_ || (options_.strict && warningCount_ > 0) ? 1 : 0; }
  bool stops() const { return stopLine_.has_value(); }
  std::uint64_t errors() const { return errorCount_; }
  std::uint64_t warnings() const { return warningCount_; }

 private:
  void checkFields(std::string_view line, std::uint64_t length) {
    if (length < kLastAsteroidColumn) warnShortLine(length);
    for (const FieldColumns& columns : kAsteroidColumns) {
      if (!isNumeric(columns) || length < columns.firstColumn) continue;
      const auto field = readField(line, columns);
      if (!field) continue;
      checkField(columns, *field, length < columns.lastColumn());
    }
  }

  void checkField(const FieldColumns& columns, const ReadField& field, bool cut) {
    const std::string_view text = field.text;
    const NumberReport& r = field.report;
    const std::size_t tab = text.find('\t');
    if (tab != std::string_view::npos) {
      Text t;
      warn(columns.firstColumn + tab, appendField(t.builder(), columns).append(" holds a tab, which counts as one column").view());
    }
    const std::string_view shown = withoutBlanks(text);
    if (shown.empty()) {
      Text t;
      if (!cut) warn(columns.firstColumn, appendField(t.builder(), columns).append(" is blank and reads as 0").view());
      return;
    }
    if (!r.anyDigit) {
      Text t;
      appendField(t.builder(), columns).append(" holds no number: \"").appendEscaped(shown).append("\" reads as 0");
      warn(columns.firstColumn + static_cast<std::size_t>(shown.data() - text.data()), t.view());
      return;
    }
    std::size_t rest = r.end;
    while (rest < text.size() && isIgnored(text[rest])) ++rest;
    if (rest < text.size()) {
      std::string_view ignored = text.substr(rest);
      while (!ignored.empty() && isIgnored(ignored.back())) ignored.remove_suffix(1);
      Text t;
      appendFieldText(t.builder(), columns, text).append(": \"").appendEscaped(ignored);
      appendHeld(t.builder().append("\" after the number is ignored, so it reads as "), columns, field.value);
      warn(columns.firstColumn + rest, t.view());
    }
    if (r.blankInside && tab == std::string_view::npos) {
      std::size_t blank = r.start;
      while (blank < r.end && !isIgnored(text[blank])) ++blank;
      Text t;
      appendFieldText(t.builder(), columns, text).append(": the blank inside the number is ignored, so it reads as ");
      warn(columns.firstColumn + blank, appendHeld(t.builder(), columns, field.value).view());
    }
    if (r.point != NumberReport::kNone && text[r.point] == ',' && facts_.pointsUsual()) {
      Text t;
      appendFieldText(t.builder(), columns, text).append(": a decimal comma, where the rest of the list uses points");
      warn(columns.firstColumn + r.point, t.view());
    }
    checkRange(columns, text, field.value);
  }

  void checkRange(const FieldColumns& columns, std::string_view text, double parsed) {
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
    warn(columns.firstColumn, appendFieldText(t.builder(), columns, text).append(why).view());
  }

  // The line ends before the end of the last field.
  void warnShortLine(std::uint64_t length) {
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
      appendField(b, *first).append(last ? ", which reads as 0" : " and the fields after it, which read as 0");
    } else {
      b.append("the line ends inside ");
      appendField(b, *first).append(", after column ").appendDecimal(length);
      if (!last) b.append("; the fields after it read as 0");
    }
    warn(length + 1, b.view());
  }

  // A character in a column between two numeric fields: a number that ran
  // over its field, probably.
  void checkBetweenFields(std::string_view line) {
    const FieldColumns* before = nullptr;
    for (const FieldColumns& columns : kAsteroidColumns) {
      if (!isNumeric(columns)) continue;
      if (before != nullptr) {
        for (std::size_t column = before->lastColumn() + 1; column < columns.firstColumn; ++column) {
          if (column > line.size() || isBlank(line[column - 1])) continue;
          Text t;
          t.builder().append("column ").appendDecimal(column).append(" holds \"");
          t.builder().appendEscaped(line.substr(column - 1, 1)).append("\", between ");
          appendField(t.builder(), *before).append(" and ");
          warn(column, appendField(t.builder(), columns).append("; no field reads it").view());
        }
      }
      before = &columns;
    }
  }

  void checkBeyondTheFields(std::string_view kept, std::uint64_t length) {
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
      t.builder().append(" and ").append(counted(more, "byte")).append(" more");
    warn(column, t.view());
  }

  void warn(std::uint64_t column, std::string_view text) { warnings_.push_back({column, std::string(text)}); }

  void error(std::uint64_t column, std::string_view text, std::string& out) {
    if (!stopLine_) stopLine_ = lines_;
    ++errorCount_;
    emit(column, "error", text, out);
  }

  void emit(std::uint64_t column, std::string_view severity, std::string_view text, std::string& out) const {
    emit(lines_, column, severity, text, out);
  }

  void emit(std::uint64_t line, std::uint64_t column, std::string_view severity, std::string_view text,
            std::string& out) const {
    Text place;
    place.builder().append(':').appendDecimal(line).append(':').appendDecimal(column).append(": ");
    out += shownPath_;
    out += place.view();
    appendColored(out, severity, severity == "error" ? kErrorColor : kWarningColor, options_.color);
    out += ": ";
    out += text;
    out += '\n';
  }

  const std::string shownPath_;  // whole, however long: an editor finds the file by it
  const ListFacts& facts_;
  const CheckOptions& options_;
  std::vector<Finding> warnings_;  // of the line being checked
  std::uint64_t lines_ = 0;
  std::uint64_t accepted_ = 0;  // lines that are not empty
  std::uint64_t records_ = 0;   // records orbitrax would write
  std::optional<std::uint64_t> stopLine_;
  std::uint64_t errorCount_ = 0;
  std::uint64_t warningCount_ = 0;
};

// What is known of the source after the 0x1A that ended its data, learnt
// as orbitrax would go on: without waiting for more. The bytes the reader
// read and did not take, and, from a file that can be read again (a regular
// file, which never makes a read wait), one more chunk; a pipe or a FIFO is
// not read any further. `all` once a read has found the end of the file.
struct AfterCtrlZ {
  std::uint64_t count = 0;  // bytes seen after the 0x1A
  bool data = false;        // any of them more than a blank, a line end or a NUL
  bool all = false;         // no byte follows those seen
};
AfterCtrlZ bytesAfterCtrlZ(const LineReader& reader, SourceFile& source, bool readable,
                           std::vector<std::uint8_t>& chunk) {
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

// What the check of one list found, for the total of several.
struct ListTally {
  int status = 0;
  std::uint64_t lines = 0;
  bool stops = false;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
};

ListTally check(const ToolContext& context, const std::string& path, const CheckOptions& options, bool named,
                TextSink& out) {
  SourceFile source(context.files);
  const bool standardInput = namesStandardInput(path);
  try {
    if (standardInput) {
      source.readOpenDescriptor(RecordReader::kStandardInput);
    } else {
      source.open(path);
    }
  } catch (const Failure& failure) {
    raiseFileError(path, standardInput ? "cannot read" : "cannot open",
                   failure.errorNumber != 0 ? failure.errorNumber : EIO);
  }
  refuseInputThatIsOutput(context, source.descriptor(), path);
  std::vector<std::uint8_t> chunk(LineReader::kDefaultChunkSize);
  std::vector<char> kept(kKeptForTheLook);
  std::string report;
  try {
    ListFacts facts;
    if (source.rewind()) {
      facts = gatherFacts(source, chunk);
      if (!source.rewind()) raiseFileError(path, "cannot read it again", ESPIPE);
    }
    Checker checker(path, facts, options);
    LineReader reader(source, chunk, kept);
    std::uint64_t nuls = 0;
    std::uint64_t lastLength = 0;
    LineEnd lastEnd = LineEnd::EndOfData;
    while (!reader.sourceAtEnd()) {
      const std::string_view line = reader.readSourceLine();
      lastLength = reader.lastLineLength();
      lastEnd = reader.lastLineEnd();
      report.clear();
      checker.checkLine(line, lastLength, lastEnd, reader.nulsDropped() - nuls, report);
      nuls = reader.nulsDropped();
      out.write(report);
    }
    report.clear();
    if (reader.endedAtCtrlZ()) {
      const AfterCtrlZ after = bytesAfterCtrlZ(reader, source, facts.known, chunk);
      if (after.data) {
        // A 0x1A inside a line ends it there; one after a line end begins
        // the next line.
        const bool inside = checker.lines() > 0 && lastEnd == LineEnd::EndOfData;
        checker.ctrlZ(inside ? checker.lines() : checker.lines() + 1, inside ? lastLength + 1 : 1, after.count,
                      after.all, report);
      }
    }
    checker.summary(report, named);
    out.write(report);
    out.flush();
    source.closeIgnoringErrors();
    return {checker.status(), checker.lines(), checker.stops(), checker.errors(), checker.warnings()};
  } catch (const Failure& failure) {
    // A read of the source failed: what was found so far stays written.
    try {
      out.flush();
    } catch (const ToolError&) {
    }
    raiseFileError(path, "cannot read", failure.errorNumber != 0 ? failure.errorNumber : EIO);
  }
}

// Standard output as the checks write it: a write that fails ends the
// report, where a list that cannot be read ends only its own check.
class ReportSink final : public TextSink {
 public:
  explicit ReportSink(TextSink& out) : out_(out) {}
  void write(std::string_view bytes) override { guarded([&] { out_.write(bytes); }); }
  void flush() override { guarded([&] { out_.flush(); }); }
  bool failed() const noexcept { return failed_; }

 private:
  template <class Call>
  void guarded(Call call) {
    try {
      call();
    } catch (const ToolError&) {
      failed_ = true;
      throw;
    }
  }
  TextSink& out_;
  bool failed_ = false;
};

}  // namespace

int runCheck(const ToolContext& context, const std::vector<std::string>& paths, const CheckOptions& options) {
  const bool several = paths.size() > 1;
  ReportSink out(context.out);
  ListTally total;
  std::uint64_t stopping = 0;
  std::uint64_t unread = 0;
  for (const std::string& path : paths) {
    try {
      const ListTally list = check(context, path, options, several, out);
      total.status |= list.status;
      total.lines += list.lines;
      total.errors += list.errors;
      total.warnings += list.warnings;
      if (list.stops) ++stopping;
    } catch (const ToolError& e) {
      writeDiagnostic(context.err, e.message);
      total.status = 1;
      ++unread;
      if (out.failed()) return 1;
    }
  }
  if (!several) return total.status;
  std::string line = "total: " + counted(paths.size(), "file") + ", " + counted(total.lines, "line") + "; orbitrax would ";
  line += stopping > 0 ? "stop in " + counted(stopping, "file") : std::string("convert them all");
  line += "; " + counted(total.errors, "error") + ", " + counted(total.warnings, "warning");
  if (unread > 0) line += "; " + counted(unread, "file") + " could not be read";
  line += '\n';
  try {
    out.write(line);
    out.flush();
  } catch (const ToolError& e) {
    writeDiagnostic(context.err, e.message);
    return 1;
  }
  return total.status;
}

}  // namespace orbitrax::atrtool
