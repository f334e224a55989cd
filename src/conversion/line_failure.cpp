#include "conversion/line_failure.hpp"

#include <cmath>
#include <initializer_list>

#include "conversion/asteroid_columns.hpp"
#include "conversion/asteroid_fields.hpp"
#include "conversion/julian_day.hpp"
#include "conversion/numeric_text.hpp"

namespace orbitrax {

TextBuilder& appendFieldColumns(TextBuilder& out, const FieldColumns& columns) noexcept {
  out.append(fieldName(columns.field)).append(" (columns ").appendDecimal(columns.firstColumn).append('-');
  return out.appendDecimal(columns.lastColumn()).append(')');
}

namespace {

std::string_view failureWords(FailureKind kind) noexcept {
  switch (kind) {
    case FailureKind::DivisionByZero: return "division by zero";
    case FailureKind::IllegalFunctionCall: return "square root of a negative number";
    case FailureKind::Overflow: return "overflow";
    case FailureKind::TypeMismatch: return "type mismatch";
    case FailureKind::OutOfMemory: return "memory exhausted";
    default: return "internal error";
  }
}

// A field held as single fails with Overflow either in its parse or when
// the parsed value is rounded to single; the parse, run again on the same
// text, tells which.
bool parseOverflows(std::string_view text) noexcept {
  try {
    (void)parseNumericField(text);
  } catch (const Failure& failure) {
    return failure.kind == FailureKind::Overflow;
  } catch (...) {
  }
  return false;
}

std::size_t describeField(std::string_view line, AsteroidField field, FailureKind kind, TextBuilder& out) noexcept {
  const FieldColumns& columns = columnsOf(field);
  const std::string_view text = fieldText(line, columns);
  if (kind == FailureKind::Overflow && columns.heldAs == HeldAs::Single && !parseOverflows(text)) {
    out.append("single-precision overflow");
  } else {
    out.append(failureWords(kind));
  }
  appendFieldColumns(out.append(": "), columns).append(" is \"").appendEscaped(withoutBlanks(text)).append('"');
  return columns.firstColumn;
}

// The value of one input of a step.
double valueOf(AsteroidField field, const LineValues& values, const OrbitRecord& record) noexcept {
  switch (field) {
    case AsteroidField::epochYear: return values.epochYear;
    case AsteroidField::meanAnomaly: return values.meanAnomaly;
    case AsteroidField::semiMajorAxis: return values.semiMajorAxis;
    case AsteroidField::eccentricity: return record.eccentricity;
    default: return 0.0;
  }
}

// "NAME is VALUE" for one input of a step.
void appendValue(TextBuilder& out, AsteroidField field, const LineValues& values, const OrbitRecord& record) noexcept {
  out.append(fieldName(field)).append(" is ");
  if (field == AsteroidField::epochYear) {
    out.appendNumber(values.epochYear);
  } else {
    out.appendNumber(valueOf(field, values, record));
  }
}

// A zero that a step failed by, told by the text that gave it: a header
// line, a typo before the first digit or a line cut short all read as 0,
// and the bare "is 0" would not say which. Returns the column: the
// field's first, or the one after the end of a line that ends before it.
//   the line ends at column N, before NAME
//   NAME (columns A-B) is blank, which reads as 0
//   NAME (columns A-B) is "TEXT", which reads as 0
std::size_t appendZeroCause(TextBuilder& out, std::string_view line, AsteroidField field, double zero) noexcept {
  const FieldColumns& columns = columnsOf(field);
  if (line.size() < columns.firstColumn) {
    out.append("the line ends at column ").appendDecimal(line.size()).append(", before ").append(fieldName(field));
    return line.size() + 1;
  }
  const std::string_view text = withoutBlanks(fieldText(line, columns));
  appendFieldColumns(out, columns).append(" is ");
  if (text.empty()) {
    out.append("blank");
  } else {
    out.append('"').appendEscaped(text).append('"');
  }
  out.append(", which reads as ").appendNumber(zero);
  return columns.firstColumn;
}

// The inputs of a step, the one that caused the fault first; returns its
// column. A cause that is zero is told by its text.
std::size_t appendValues(TextBuilder& out, std::string_view line, std::initializer_list<AsteroidField> fields,
                         const LineValues& values, const OrbitRecord& record) noexcept {
  const AsteroidField cause = *fields.begin();
  std::size_t column = columnsOf(cause).firstColumn;
  bool first = true;
  for (const AsteroidField field : fields) {
    if (!first) out.append(", ");
    const double value = valueOf(field, values, record);
    if (first && value == 0.0) {
      column = appendZeroCause(out, line, field, value);
    } else {
      appendValue(out, field, values, record);
    }
    first = false;
  }
  return column;
}

// A mean anomaly far outside a circle is a likelier cause of a huge time
// since perihelion than the axis: it is the one to name first then.
bool anomalyIsTheCause(const LineValues& values) noexcept { return !(std::fabs(values.meanAnomaly) <= 360.0); }

std::size_t describeStep(std::string_view line, const LineValues& values, const OrbitRecord& record,
                         FailureKind kind, TextBuilder& out) noexcept {
  using F = AsteroidField;
  out.append(failureWords(kind)).append(" in the orbit derivation: ");
  const bool overflow = kind == FailureKind::Overflow;
  const auto anomalyFirst = [&] {
    return anomalyIsTheCause(values) ? appendValues(out, line, {F::meanAnomaly, F::semiMajorAxis}, values, record)
                                     : appendValues(out, line, {F::semiMajorAxis, F::meanAnomaly}, values, record);
  };
  switch (values.step) {
    case ConversionStep::periodYears:
      if (overflow) out.append("periodYears (sqrt(a^3)) exceeds the double range: ");
      return appendValues(out, line, {F::semiMajorAxis}, values, record);
    case ConversionStep::perihelionDistance:
      if (overflow) out.append("perihelionDistance ((1 - e) * a) exceeds the double range: ");
      return appendValues(out, line, {F::eccentricity, F::semiMajorAxis}, values, record);
    case ConversionStep::meanDailyMotion:
      if (overflow) out.append("meanDailyMotion (k / (sqrt(a) * a)) exceeds the double range: ");
      return appendValues(out, line, {F::semiMajorAxis}, values, record);
    case ConversionStep::daysSincePerihelion:
      if (overflow) out.append("daysSincePerihelion (M / meanDailyMotion) exceeds the double range: ");
      return anomalyFirst();
    case ConversionStep::perihelionJulianDay:
      if (overflow) {
        out.append("perihelionJulianDay (periodYears * 365.256898 - daysSincePerihelion + epochJulianDay) exceeds ");
        out.append("the double range: ");
      }
      return anomalyFirst();
    case ConversionStep::perihelionDate:
      out.append("the perihelion passage, Julian Day ").appendNumber(values.perihelionJulianDay);
      out.append(", falls in the year ").appendNumber(yearOfJulianDay(values.perihelionJulianDay));
      out.append(", outside -32768 to 32767: ");
      if (!(std::fabs(values.epochYear) <= 32767.0f))
        return appendValues(out, line, {F::epochYear, F::semiMajorAxis, F::meanAnomaly}, values, record);
      return anomalyFirst();
    default:
      return appendValues(out, line, {F::semiMajorAxis, F::eccentricity, F::meanAnomaly}, values, record);
  }
}

}  // namespace

std::size_t describeLineFailure(std::string_view line, const LineValues& values, const OrbitRecord& record,
                                FailureKind kind, TextBuilder& out) noexcept {
  if (isReadingStep(values.step)) return describeField(line, fieldOfStep(values.step), kind, out);
  return describeStep(line, values, record, kind, out);
}

double yearOfJulianDay(double julianDay) noexcept {
  if (!(std::fabs(julianDay) < 0x1p52)) return std::round(2000.0 + (julianDay - 2451545.0) / 365.2425);
  // Where each calendar's cycles are moved to: well inside the range of
  // days whose year fits 16 bits, and on the same side of the reform.
  const bool gregorian = julianDay >= 2299160.5;
  const double cycleDays = gregorian ? 146097.0 : 1461.0;
  const double cycleYears = gregorian ? 400.0 : 4.0;
  const double landing = gregorian ? 2451544.5 : 1000000.5;
  const double cycles = std::floor((julianDay - landing) / cycleDays);
  // Exact: a whole number of days taken from a day below 2^52 leaves a
  // multiple of its ulp small enough to be held.
  const double moved = julianDay - cycles * cycleDays;
  try {
    return static_cast<double>(dateFromJulianDay(moved).year) + cycles * cycleYears;
  } catch (...) {
    return std::round(2000.0 + (julianDay - 2451545.0) / 365.2425);
  }
}

}  // namespace orbitrax
