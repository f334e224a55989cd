// The WebAssembly module's interface: plain C functions over one
// ConversionSession, for the page's worker and for orbitrax.mjs.
//
// The host gives the list's bytes when the session asks for them: before
// orbitrax_begin it sets Module.orbitraxRead(pointer, count), which puts at
// most count bytes (count > 0) of the list at pointer in the module's
// memory and returns how many it put there, 0 only at the end of the list,
// or -1 when the list cannot be read. It must not throw: a JavaScript
// exception would leave the module in the middle of a step.
//
// A conversion:
//   orbitrax_begin()           a new session from the start of the list
//   orbitrax_step()            0 converting, 1 finished, 2 stopped
//   orbitrax_records(), orbitrax_record_count()
//                              the step's records, 101 bytes each, valid
//                              until the next step
//   orbitrax_records_given(), orbitrax_lines_read()
//   orbitrax_stop_cause()      StopCause: 0 none, 1 line, 2 source read,
//                              3 record limit, 4 out of memory, 5 internal
//   orbitrax_stop_words(), orbitrax_stop_words_length()
//   orbitrax_finding_count(), and by index: orbitrax_finding_severity (0
//   error, 1 warning), orbitrax_finding_line, orbitrax_finding_column,
//   orbitrax_finding_record, orbitrax_finding_words,
//   orbitrax_finding_words_length
// Texts are bytes in the module's memory (pointer and length), valid until
// the next step. Counts that may pass 2^32 are doubles, exact to 2^53.
//
// A check of the list (CheckSession), atrtool check's findings without
// converting:
//   orbitrax_check_facts()     the facts of a first reading of the whole
//                              list: 0, or -1 when it cannot be read
//   orbitrax_check_begin(withFacts)
//                              a new check from the start of the list (the
//                              host gives it from its first byte again),
//                              with the facts just gathered (1) or none (0)
//   orbitrax_check_step()      0 checking, 1 finished, 2 stopped
//   orbitrax_check_lines(), orbitrax_check_records(),
//   orbitrax_check_stop_line() (0: none), orbitrax_check_errors(),
//   orbitrax_check_warnings()  the figures of check's summary
// The findings, the stop cause and its words are read as a conversion's
// are, of whichever was begun last.
//
// Beside the conversion, for a host that writes the destination itself:
//   orbitrax_name_refusal(name, length)
//                              the refusal of a destination name
//                              (capitalised) that orbitrax opens no file
//                              for: -1 none, -2 a device word, or the index
//                              of the refused byte
//   orbitrax_max_records()     the records an .atr file holds
//   orbitrax_version(), orbitrax_arithmetic() and their _length
//                              what orbitrax --version names
// and malloc and free, for the name's bytes; and for a table of records:
//   orbitrax_double_text(value), orbitrax_single_text(value),
//   orbitrax_number_text_length()
//                              the shortest text that reads back to the
//                              value, as atrtool dump writes a finite field
//                              (valid until the next call)
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "common/version.hpp"
#include "conversion/arithmetic_backend.hpp"
#include "findings/list_findings.hpp"
#include "lines/byte_source.hpp"
#include "lines/line_reader.hpp"
#include "recordfile/record_file.hpp"
#include "web/check_session.hpp"
#include "web/conversion_session.hpp"

namespace {

using orbitrax::TextBuilder;
using orbitrax::web::CheckSession;
using orbitrax::web::ConversionSession;

// clang-format off
EM_JS(int, hostRead, (std::uint8_t* buffer, std::size_t count), {
  return Module.orbitraxRead(buffer, count);
});
// clang-format on

class HostByteSource final : public orbitrax::ByteSource {
 public:
  std::size_t readSome(std::uint8_t* buffer, std::size_t count) override {
    const int n = hostRead(buffer, count);
    if (n < 0 || static_cast<std::size_t>(n) > count)
      orbitrax::raiseFileFailure(orbitrax::FileOperation::Read, orbitrax::FailureKind::DeviceIoError);
    return static_cast<std::size_t>(n);
  }
};

HostByteSource gSource;
// At most one of the two at a time: the one begun last.
std::optional<ConversionSession> gSession;
std::optional<CheckSession> gCheck;
orbitrax::findings::ListFacts gFacts;
char gNumberText[32];
std::uint32_t gNumberTextLength = 0;

template <class T>
const char* numberText(T value) {
  TextBuilder text(gNumberText);
  text.appendNumber(value);
  gNumberTextLength = static_cast<std::uint32_t>(text.view().size());
  return gNumberText;
}

std::span<const orbitrax::web::Finding> currentFindings() {
  if (gSession) return gSession->findings();
  if (gCheck) return gCheck->findings();
  return {};
}

const orbitrax::web::Finding* findingAt(std::uint32_t index) {
  const auto found = currentFindings();
  return index < found.size() ? &found[index] : nullptr;
}

double checkFigure(std::uint64_t (orbitrax::findings::LineChecker::*figure)() const) {
  return gCheck ? static_cast<double>((gCheck->counts().*figure)()) : 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void orbitrax_begin() {
  gCheck.reset();
  gSession.reset();
  gSession.emplace(gSource);
}

EMSCRIPTEN_KEEPALIVE int orbitrax_step() {
  if (!gSession) return static_cast<int>(orbitrax::web::SessionState::Stopped);
  return static_cast<int>(gSession->step());
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* orbitrax_records() { return gSession ? gSession->records().data() : nullptr; }

EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_record_count() {
  return gSession ? static_cast<std::uint32_t>(gSession->records().size() / orbitrax::kOrbitRecordSize) : 0;
}

EMSCRIPTEN_KEEPALIVE double orbitrax_records_given() {
  return gSession ? static_cast<double>(gSession->recordsGiven()) : 0;
}

EMSCRIPTEN_KEEPALIVE double orbitrax_lines_read() { return gSession ? static_cast<double>(gSession->linesRead()) : 0; }

EMSCRIPTEN_KEEPALIVE int orbitrax_stop_cause() {
  if (gCheck) return static_cast<int>(gCheck->stopCause());
  return gSession ? static_cast<int>(gSession->stopCause()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* orbitrax_stop_words() {
  if (gCheck) return gCheck->stopWords().data();
  return gSession ? gSession->stopWords().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_stop_words_length() {
  if (gCheck) return static_cast<std::uint32_t>(gCheck->stopWords().size());
  return gSession ? static_cast<std::uint32_t>(gSession->stopWords().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_finding_count() {
  return static_cast<std::uint32_t>(currentFindings().size());
}

EMSCRIPTEN_KEEPALIVE int orbitrax_finding_severity(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? static_cast<int>(f->severity) : -1;
}

EMSCRIPTEN_KEEPALIVE double orbitrax_finding_line(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? static_cast<double>(f->line) : 0;
}

EMSCRIPTEN_KEEPALIVE double orbitrax_finding_column(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? static_cast<double>(f->column) : 0;
}

EMSCRIPTEN_KEEPALIVE double orbitrax_finding_record(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? static_cast<double>(f->record) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* orbitrax_finding_words(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? f->words.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_finding_words_length(std::uint32_t index) {
  const auto* f = findingAt(index);
  return f ? static_cast<std::uint32_t>(f->words.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE int orbitrax_check_facts() {
  gCheck.reset();
  gSession.reset();
  gFacts = {};
  try {
    std::vector<std::uint8_t> chunk(orbitrax::LineReader::kDefaultChunkSize);
    gFacts = orbitrax::findings::gatherFacts(gSource, chunk);
  } catch (...) {
    return -1;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE void orbitrax_check_begin(int withFacts) {
  gSession.reset();
  gCheck.reset();
  if (withFacts == 0) gFacts = {};
  gCheck.emplace(gSource, gFacts);
}

EMSCRIPTEN_KEEPALIVE int orbitrax_check_step() {
  if (!gCheck) return static_cast<int>(orbitrax::web::SessionState::Stopped);
  return static_cast<int>(gCheck->step());
}

EMSCRIPTEN_KEEPALIVE double orbitrax_check_lines() { return checkFigure(&orbitrax::findings::LineChecker::lines); }
EMSCRIPTEN_KEEPALIVE double orbitrax_check_records() {
  return checkFigure(&orbitrax::findings::LineChecker::records);
}
EMSCRIPTEN_KEEPALIVE double orbitrax_check_stop_line() {
  return gCheck ? static_cast<double>(gCheck->counts().stopLine().value_or(0)) : 0;
}
EMSCRIPTEN_KEEPALIVE double orbitrax_check_errors() { return checkFigure(&orbitrax::findings::LineChecker::errors); }
EMSCRIPTEN_KEEPALIVE double orbitrax_check_warnings() {
  return checkFigure(&orbitrax::findings::LineChecker::warnings);
}

EMSCRIPTEN_KEEPALIVE int orbitrax_name_refusal(const char* name, std::uint32_t length) {
  const auto refusal = orbitrax::findRecordFileNameRefusal(std::string_view(name, length));
  switch (refusal.reason) {
    case orbitrax::NameRefusal::Reason::None: return -1;
    case orbitrax::NameRefusal::Reason::DeviceWord: return -2;
    case orbitrax::NameRefusal::Reason::RefusedByte: break;
  }
  return static_cast<int>(refusal.position);
}

EMSCRIPTEN_KEEPALIVE double orbitrax_max_records() { return static_cast<double>(orbitrax::kMaxRecordCount); }

EMSCRIPTEN_KEEPALIVE const char* orbitrax_version() { return orbitrax::projectVersion().data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_version_length() {
  return static_cast<std::uint32_t>(orbitrax::projectVersion().size());
}
EMSCRIPTEN_KEEPALIVE const char* orbitrax_arithmetic() { return orbitrax::kArithmeticBackendDescription.data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_arithmetic_length() {
  return static_cast<std::uint32_t>(orbitrax::kArithmeticBackendDescription.size());
}

EMSCRIPTEN_KEEPALIVE const char* orbitrax_double_text(double value) { return numberText(value); }
EMSCRIPTEN_KEEPALIVE const char* orbitrax_single_text(float value) { return numberText(value); }
EMSCRIPTEN_KEEPALIVE std::uint32_t orbitrax_number_text_length() { return gNumberTextLength; }

}  // extern "C"
