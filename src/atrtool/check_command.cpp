#include "atrtool/check_command.hpp"

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "atrtool/color.hpp"
#include "atrtool/counted_text.hpp"
#include "atrtool/record_reader.hpp"
#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"
#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "findings/list_findings.hpp"
#include "lines/byte_order_mark.hpp"
#include "lines/line_reader.hpp"
#include "lines/source_file.hpp"

namespace orbitrax::atrtool {
namespace {

using findings::Finding;
using findings::ListFacts;
using findings::Severity;

std::string_view severityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

// The report of one list: a line for each finding, then the summary.
class Checker {
 public:
  Checker(const std::string& path, const ListFacts& facts, const CheckOptions& options)
      : shownPath_(shownInputName(path)), options_(options), lines_(facts, options.recordLimit) {}

  // The findings of one line, appended to out.
  void checkLine(std::string_view kept, std::uint64_t length, LineEnd end, std::uint64_t nuls, std::string& out) {
    found_.clear();
    lines_.checkLine(kept, length, end, nuls, found_);
    for (const Finding& f : found_) emit(f, out);
  }

  // The list begins with a byte-order mark.
  void byteOrderMark(std::string& out) {
    found_.clear();
    lines_.byteOrderMark(found_);
    for (const Finding& f : found_) emit(f, out);
  }

  // A 0x1A ends the data at LINE:COLUMN with `after` bytes seen behind it,
  // some of which are no blank, CR, LF or NUL; `all`: no more follow them.
  void ctrlZ(std::uint64_t line, std::uint64_t column, std::uint64_t after, bool all, std::string& out) {
    found_.clear();
    lines_.ctrlZ(line, column, after, all, found_);
    for (const Finding& f : found_) emit(f, out);
  }

  // With named, the list's name after "summary: ".
  void summary(std::string& out, bool named) const {
    out += "summary: ";
    if (named) out += shownPath_ + ": ";
    out += counted(lines_.lines(), "line");
    out += "; orbitrax would write ";
    out += counted(lines_.records(), "record");
    if (lines_.stopLine()) {
      out += " and stop at line ";
      out += std::to_string(*lines_.stopLine());
    }
    out += "; ";
    out += counted(lines_.errors(), "error");
    out += ", ";
    out += counted(lines_.warnings(), "warning");
    out += '\n';
  }

  std::uint64_t lines() const { return lines_.lines(); }
  int status() const { return lines_.stopLine() || (options_.strict && lines_.warnings() > 0) ? 1 : 0; }
  bool stops() const { return lines_.stopLine().has_value(); }
  std::uint64_t errors() const { return lines_.errors(); }
  std::uint64_t warnings() const { return lines_.warnings(); }

 private:
  void emit(const Finding& finding, std::string& out) const {
    FixedText<64> place;
    place.builder().append(':').appendDecimal(finding.line).append(':').appendDecimal(finding.column).append(": ");
    out += shownPath_;
    out += place.view();
    const std::string_view severity = severityName(finding.severity);
    appendColored(out, severity, finding.severity == Severity::Error ? kErrorColor : kWarningColor, options_.color);
    out += ": ";
    out += finding.words;
    out += '\n';
  }

  const std::string shownPath_;  // whole, however long: an editor finds the file by it
  const CheckOptions& options_;
  findings::LineChecker lines_;
  std::vector<Finding> found_;  // of the line being reported
};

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
  std::vector<char> kept(findings::kKeptForTheLook);
  std::string report;
  try {
    ListFacts facts;
    if (source.rewind()) {
      ByteOrderMarkSkipper firstReading(source);
      facts = findings::gatherFacts(firstReading, chunk);
      if (!source.rewind()) raiseFileError(path, "cannot read it again", ESPIPE);
    }
    Checker checker(path, facts, options);
    ByteOrderMarkSkipper bytes(source);
    LineReader reader(bytes, chunk, kept);
    // The first read tells whether the list begins with a byte-order mark.
    reader.sourceAtEnd();
    if (bytes.skipped()) {
      checker.byteOrderMark(report);
      out.write(report);
    }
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
      const findings::AfterCtrlZ after = findings::bytesAfterCtrlZ(reader, bytes, facts.known, chunk);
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
