// Lines on standard error that say why a run ended as it did, beside the
// fixed console messages of standard output. Each is one line,
//   orbitrax: NAME: what happened
//   orbitrax: NAME:LINE:COLUMN: what happened
//   orbitrax: what happened
// with the file's name as typed (control bytes as \xHH), in English, ended
// by LF, at most DiagnosticLine::kMaxLine bytes: a name too long for its
// line is shortened in its middle ("..." for the bytes left out), so that
// the place and the message stay whole. The run decides which failures get
// a line and never writes one into its own files (it asks descriptor() for
// that).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text_builder.hpp"

namespace orbitrax {

// One diagnostic line, built on the stack (a run out of memory still gets
// its line): the parts appended in order, cut at kMaxLine bytes, which
// still end in LF.
class DiagnosticLine {
 public:
  static constexpr std::size_t kMaxLine = 512;

  DiagnosticLine() noexcept : text_(std::span<char>(bytes_.data(), kMaxLine - 1)) {}

  DiagnosticLine& append(std::string_view part) noexcept {
    text_.append(part);
    return *this;
  }
  // The line's text so far, for the appends of TextBuilder.
  TextBuilder& text() noexcept { return text_; }
  // The line with its LF.
  std::string_view finished() noexcept;

 private:
  std::array<char, kMaxLine> bytes_{};
  TextBuilder text_;  // over all of bytes_ but the last, kept for the LF
};

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // Writes one whole line, its LF included; errors are ignored.
  virtual void writeLine(std::string_view line) noexcept = 0;
  // The descriptor the lines go to, or -1 when they go to none.
  virtual int descriptor() const noexcept = 0;

  // What every line begins with.
  static constexpr std::string_view kProgram = "orbitrax: ";
  // The room left for a name in a line that holds `others` bytes besides
  // it and its LF; never less than kShortestName, so that a name always
  // shows something of its start and its end.
  static constexpr std::size_t kShortestName = 16;
  static std::size_t roomForName(std::size_t others) noexcept;

  // "orbitrax: " name ": " message LF, as one writeLine.
  void aboutFile(std::string_view name, std::string_view message) noexcept;
  // "orbitrax: " name ":" line ":" column ": " message LF.
  void aboutPlace(std::string_view name, std::uint64_t line, std::uint64_t column,
                  std::string_view message) noexcept;
  // "orbitrax: " message LF.
  void say(std::string_view message) noexcept;
};

// Drops every line (for runs on fakes that do not look at them).
Diagnostics& discardedDiagnostics() noexcept;

}  // namespace orbitrax
