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
#include "findings/list_check.hpp"
#include "findings/list_findings.hpp"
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
  Checker(const std::string& path, ByteSource& source, const ListFacts& facts, const CheckOptions& options)
      : shownPath_(shownInputName(path)), options_(options), list_(source, facts, options.recordLimit, facts.known) {}

  // The lines of the list's next part (the mark, a line, then its end),
  // appended to out; false once the list has ended.
  bool next(std::string& out) {
    found_.clear();
    const bool more = list_.next(found_);
    for (const Finding& f : found_) emit(f, out);
    return more;
  }

  // With named, the list's name after "summary: ".
  void summary(std::string& out, bool named) const {
    const findings::LineChecker& counts = list_.counts();
    out += "summary: ";
    if (named) out += shownPath_ + ": ";
    out += counted(counts.lines(), "line");
    out += "; orbitrax would write ";
    out += counted(counts.records(), "record");
    if (counts.stopLine()) {
      out += " and stop at line ";
      out += std::to_string(*counts.stopLine());
    }
    out += "; ";
    out += counted(counts.errors(), "error");
    out += ", ";
    out += counted(counts.warnings(), "warning");
    out += '\n';
  }

  std::uint64_t lines() const { return list_.counts().lines(); }
  int status() const { return stops() || (options_.strict && warnings() > 0) ? 1 : 0; }
  bool stops() const { return list_.counts().stopLine().has_value(); }
  std::uint64_t errors() const { return list_.counts().errors(); }
  std::uint64_t warnings() const { return list_.counts().warnings(); }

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
  findings::ListCheck list_;
  std::vector<Finding> found_;  // of the part being reported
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
  std::string report;
  try {
    ListFacts facts;
    if (source.rewind()) {
      facts = findings::gatherFacts(source, chunk);
      if (!source.rewind()) raiseFileError(path, "cannot read it again", ESPIPE);
    }
    Checker checker(path, source, facts, options);
    // Each part's lines are written before the next part is read.
    for (bool more = true; more;) {
      report.clear();
      more = checker.next(report);
      if (more) out.write(report);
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
