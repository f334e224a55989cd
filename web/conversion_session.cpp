#include "web/conversion_session.hpp"

#include <new>

#include "common/failure.hpp"
#include "common/text_builder.hpp"
#include "conversion/asteroid_columns.hpp"
#include "conversion/line_conversion.hpp"
#include "conversion/line_failure.hpp"
#include "findings/list_findings.hpp"

namespace orbitrax::web {

// What the reader keeps of a line must reach the last column a field is
// read from, as in orbitrax's run.
static_assert(LineReader::kKeptBytes == kLastAsteroidColumn);

ConversionSession::ConversionSession(ByteSource& source, SessionLimits limits)
    : bytes_(source), reader_(bytes_), limits_(limits) {
  if (limits_.recordsPerStep == 0) limits_.recordsPerStep = 1;
  records_.reserve(limits_.recordsPerStep * kOrbitRecordSize);
}

SessionState ConversionSession::step() {
  records_.clear();
  findings_.clear();
  if (state_ != SessionState::Converting) return state_;
  try {
    if (!begun_) {
      begun_ = true;
      reader_.sourceAtEnd();  // the first read tells
      if (bytes_.skipped())
        findings_.push_back(Finding{Severity::Warning, 1, 1, 0, std::string(findings::kByteOrderMarkWarning)});
    }
    // One record per line that has any byte at all, as orbitrax's loop.
    EncodedRecord bytes;
    while (records_.size() < limits_.recordsPerStep * kOrbitRecordSize) {
      if (reader_.sourceAtEnd()) {
        state_ = SessionState::Finished;
        break;
      }
      line_ = reader_.readSourceLine();
      ++linesRead_;
      if (reader_.lastLineLength() == 0) continue;
      converting_ = true;
      convertLine(line_, record_, values_);
      converting_ = false;
      if (recordsGiven_ == limits_.records) {
        FixedText<128> words;
        words.builder().append("cannot write record ").appendDecimal(recordsGiven_ + 1);
        words.builder().append(": an .atr file holds at most ").appendDecimal(limits_.records).append(" records");
        stop(StopCause::RecordLimit, std::string(words.view()));
        break;
      }
      encodeRecord(record_, bytes);
      records_.insert(records_.end(), bytes.begin(), bytes.end());
      ++recordsGiven_;
      if (!values_.plainFields) [[unlikely]]
        warnAboutIgnoredText();
    }
  } catch (const Failure& failure) {
    // Anything else the loop calls that raises reads the list.
    if (!converting_) {
      std::string words = "read failed";
      if (linesRead_ > 0) words += " after line " + std::to_string(linesRead_);
      stop(StopCause::SourceRead, std::move(words));
    } else {
      FixedText<512> words;
      const std::size_t column = describeLineFailure(line_, values_, record_, failure.kind, words.builder());
      findings_.push_back(Finding{Severity::Error, linesRead_, column, 0, std::string(words.view())});
      stop(StopCause::Line, std::string(words.view()));
    }
  } catch (const std::bad_alloc&) {
    stop(StopCause::OutOfMemory, "memory exhausted");
  } catch (...) {
    stop(StopCause::Internal, "internal error");
  }
  return state_;
}

void ConversionSession::warnAboutIgnoredText() {
  class Found final : public findings::WarningSink {
   public:
    explicit Found(ConversionSession& session) : session_(session) {}
    void warn(std::uint64_t column, std::string_view words) override {
      session_.findings_.push_back(
          Finding{Severity::Warning, session_.linesRead_, column, session_.recordsGiven_, std::string(words)});
    }

   private:
    ConversionSession& session_;
  } found(*this);
  findings::ignoredTextWarnings(line_, found);
}

void ConversionSession::stop(StopCause cause, std::string words) {
  state_ = SessionState::Stopped;
  cause_ = cause;
  stopWords_ = std::move(words);
}

}  // namespace orbitrax::web
