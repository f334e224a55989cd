// What a run says on standard error, in words: why it stopped, beside the
// fixed console message of its route, and what it refused the command line
// for. The run decides when a line is said and where it goes (run.cpp);
// this says what it says. Every text is built into a TextBuilder: a run
// out of memory still gets its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/line_values.hpp"
#include "driver/command_tail.hpp"
#include "recordfile/orbit_record.hpp"

namespace orbitrax {

// Which part of the run is going on, for the line on standard error that
// says what failed; set at each part's start (never per line: within the
// lines, the failure's own FileOperation tells reading from writing).
enum class Stage : std::uint8_t {
  Words,              // the command tail, banner, name tests
  SourceOpen,
  DestinationCheck,   // is the destination the source, or standard output's file?
  DestinationOpen,
  Lines,
  SourceClose,
  DestinationClose,
  ClosingMessage,
};

// Why the destination was refused as a file the run must not write: by its
// name before the opening, or by the file opened. Unknown: the question
// about the file opened failed, which refuses it too.
enum class DestinationInUse : std::uint8_t { No, IsTheSource, IsStandardOutput, Unknown };

// What the run knows when a failure comes.
struct FailureScene {
  Stage stage = Stage::Words;
  const CommandWords& words;
  DestinationInUse destinationInUse = DestinationInUse::No;
  int destinationQuestionErrno = 0;  // with DestinationInUse::Unknown
  std::uint64_t linesRead = 0;       // empty ones included
  std::uint64_t recordsWritten = 0;
  // The line being converted, and what its conversion left.
  std::string_view line;
  const LineValues& values;
  const OrbitRecord& record;
};

// What a line on standard error is about: the run as a whole, the source or
// the destination (by its name as typed), or the source's line being
// converted, at a column.
struct Subject {
  enum class Of : std::uint8_t { Run, Source, Destination, SourceLine };
  Of of = Of::Run;
  std::size_t column = 0;  // with SourceLine
};

// explainFailure: why the run stopped at a failure, to go beside its
// route's message or the fatal report.
//
// Given:   failure, and the scene it came in
// Returned: the line's subject; its words in out ("cannot open for reading:
//          No such file or directory", "write failed after record 2: File
//          too large", describeLineFailure's words for a line...).
Subject explainFailure(const Failure& failure, const FailureScene& scene, TextBuilder& out) noexcept;

// The warnings a run says about its source (run.cpp): the first
// kShownWarnings, then one line that counts the rest,
// "N more warnings not shown (atrtool check lists them all)".
inline constexpr std::uint64_t kShownWarnings = 10;
void explainWarningsNotShown(std::uint64_t count, TextBuilder& out) noexcept;

// The words of the runs refused before anything is opened.
inline constexpr std::string_view kMissingNames = "missing the source and destination names";
inline constexpr std::string_view kConsoleIntoTheSource = "standard output is the source file";
// "missing the destination name after 'NAME'", the name shortened to fit
// the line (Diagnostics::roomForName).
void explainMissingDestination(std::string_view source, TextBuilder& out) noexcept;
// The source name's refusal (sourceNameAcceptable), about the source.
void explainSourceName(std::string_view typed, TextBuilder& out) noexcept;
// The destination name's refusal (destinationNameAcceptable), about the
// destination.
void explainDestinationName(std::string_view typed, std::string_view capitalised, TextBuilder& out) noexcept;

}  // namespace orbitrax
