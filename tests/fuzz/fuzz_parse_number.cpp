// Fuzz target: the numeric text parse on arbitrary bytes (a field of any
// length).
//
// Properties checked on every input:
// - parseNumber and parseNumericField either give a finite double or raise
//   Overflow or TypeMismatch, nothing else;
// - parseNumericField(text) is, bit for bit (or failure for failure),
//   parseNumber of a copy of text whose first ',' became '.';
// - the parse is a function of the text: a second call gives the same bits;
// - parseNumericFieldWithReport gives parseNumericField's bits or failure,
//   and a report that lies within the text: start <= end <= its length, and
//   the point, a '.' or a ',', inside the number.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/failure.hpp"
#include "conversion/numeric_text.hpp"

namespace {

struct Outcome {
  std::optional<std::uint64_t> bits;            // the value, when no failure
  std::optional<orbitrax::FailureKind> failure;  // the kind, when one was raised
  bool operator==(const Outcome&) const = default;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_parse_number: %s\n", what);
  std::abort();
}

template <typename Parse>
Outcome outcomeOf(Parse parse, std::string_view text) {
  Outcome o;
  try {
    const double v = parse(text);
    if (!std::isfinite(v)) fail("non-finite result");
    o.bits = std::bit_cast<std::uint64_t>(v);
  } catch (const orbitrax::Failure& f) {
    if (f.kind != orbitrax::FailureKind::Overflow && f.kind != orbitrax::FailureKind::TypeMismatch)
      fail("failure of a kind the parse never raises");
    o.failure = f.kind;
  }
  // Anything else thrown escapes and ends the run as a crash.
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzer's buffer is a heap block of exactly `size` bytes, so that
  // AddressSanitizer catches a read one past the end of the text (a
  // std::string would hide it behind its terminator or its inline buffer).
  const std::string_view view(reinterpret_cast<const char*>(data), size);

  const Outcome plain = outcomeOf(orbitrax::parseNumber, view);
  if (outcomeOf(orbitrax::parseNumber, view) != plain) fail("parseNumber is not deterministic");

  // An exact-size copy too, for the same reason.
  std::vector<char> withPoint(view.begin(), view.end());
  if (const auto comma = view.find(','); comma != std::string_view::npos) withPoint[comma] = '.';
  const Outcome field = outcomeOf(orbitrax::parseNumericField, view);
  if (outcomeOf(orbitrax::parseNumber, std::string_view(withPoint.data(), withPoint.size())) != field)
    fail("parseNumericField differs from parseNumber of the text with its first comma as a point");

  orbitrax::NumberReport report;
  const Outcome reported =
      outcomeOf([&](std::string_view text) { return orbitrax::parseNumericFieldWithReport(text, report); }, view);
  if (reported != field) fail("the parse with a report differs from parseNumericField");
  if (!reported.failure) {
    if (!(report.start <= report.end && report.end <= size)) fail("a report outside the text");
    if (report.point != orbitrax::NumberReport::kNone &&
        !(report.start <= report.point && report.point < report.end))
      fail("a report's point outside its number");
    if (report.point != orbitrax::NumberReport::kNone && view[report.point] != '.' && view[report.point] != ',')
      fail("a report's point that is neither '.' nor ','");
  }
  return 0;
}
