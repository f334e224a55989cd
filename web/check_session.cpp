#include "web/check_session.hpp"

#include <new>
#include <utility>

#include "common/failure.hpp"

namespace orbitrax::web {

CheckSession::CheckSession(ByteSource& source, const findings::ListFacts& facts, CheckLimits limits)
    : list_(source, facts, limits.records, true), limits_(limits) {
  if (limits_.partsPerStep == 0) limits_.partsPerStep = 1;
}

SessionState CheckSession::step() {
  findings_.clear();
  if (state_ != SessionState::Converting) return state_;
  try {
    for (std::size_t part = 0; part < limits_.partsPerStep; ++part) {
      found_.clear();
      const bool more = list_.next(found_);
      for (findings::Finding& f : found_)
        findings_.push_back(Finding{f.severity, f.line, f.column, 0, std::move(f.words)});
      if (!more) {
        state_ = SessionState::Finished;
        break;
      }
    }
  } catch (const Failure&) {
    const std::uint64_t lines = list_.counts().lines();
    stop(StopCause::SourceRead,
         lines > 0 ? "read failed after line " + std::to_string(lines) : std::string("read failed"));
  } catch (const std::bad_alloc&) {
    stop(StopCause::OutOfMemory, "memory exhausted");
  } catch (...) {
    stop(StopCause::Internal, "internal error");
  }
  return state_;
}

void CheckSession::stop(StopCause cause, std::string words) {
  state_ = SessionState::Stopped;
  cause_ = cause;
  stopWords_ = std::move(words);
}

}  // namespace orbitrax::web
