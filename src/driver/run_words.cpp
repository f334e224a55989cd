#include "driver/run_words.hpp"

#include "conversion/line_failure.hpp"
#include "driver/diagnostics.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax {
namespace {

constexpr Subject kRun{Subject::Of::Run};
constexpr Subject kSource{Subject::Of::Source};
constexpr Subject kDestination{Subject::Of::Destination};

// text, then ": " and the system's reason when the failure has an errno.
void appendReason(TextBuilder& text, const Failure& failure) noexcept {
  if (failure.errorNumber != 0) text.append(": ").appendSystemReason(failure.errorNumber);
}

// A failure of the console, or one of no file at all.
Subject explainWithoutFile(const Failure& failure, TextBuilder& text) noexcept {
  if (failure.operation == FileOperation::Write) {
    appendReason(text.append("write error"), failure);
  } else {
    text.append(failure.kind == FailureKind::OutOfMemory ? "memory exhausted" : "internal error");
  }
  return kRun;
}

// The destination refused as a file the run must not write, or a failed
// question about it (errorNumber: that question's errno).
Subject explainDestinationInUse(DestinationInUse inUse, int errorNumber, TextBuilder& text) noexcept {
  switch (inUse) {
    case DestinationInUse::IsTheSource:
      text.append("the destination is the source file");
      return kDestination;
    case DestinationInUse::IsStandardOutput:
      text.append("standard output is the destination file");
      return kDestination;
    case DestinationInUse::Unknown:
    case DestinationInUse::No:
      break;
  }
  text.append("cannot stat");
  if (errorNumber != 0) text.append(": ").appendSystemReason(errorNumber);
  return kDestination;
}

Subject explainDestinationOpen(const Failure& failure, const FailureScene& scene, TextBuilder& text) noexcept {
  const std::string& destination = scene.words.typed[1];
  switch (failure.operation) {
    case FileOperation::Stat:
      return explainDestinationInUse(scene.destinationInUse, scene.destinationQuestionErrno, text);
    case FileOperation::Open:
      appendReason(text.append("cannot open for writing"), failure);
      return kDestination;
    case FileOperation::Lock:
      text.append("cannot lock for writing: another run is writing it");
      return kDestination;
    case FileOperation::Truncate:
      appendReason(text.append("cannot truncate to length 0"), failure);
      return kDestination;
    default:
      break;
  }
  // A name refused before any file call: by the capitalised name, shown
  // in the letters typed (the two have the same length).
  const NameRefusal refusal = findRecordFileNameRefusal(scene.words.capitalised[1]);
  if (refusal.reason == NameRefusal::Reason::DeviceWord) {
    text.append("the name begins with the device '").appendName(std::string_view(destination).substr(0, 5));
    text.append("', not a file");
    return kDestination;
  }
  if (refusal.reason == NameRefusal::Reason::RefusedByte) {
    const char c = destination[refusal.position];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      text.append("the name holds the control byte ").appendName(std::string_view(&c, 1));
    } else {
      text.append("the name holds '").append(c).append('\'');
      if (c == ':') text.append(" other than as its second byte (after a drive letter)");
    }
    text.append(", which a file name may not");
    return kDestination;
  }
  appendReason(text.append("cannot open for writing"), failure);
  return kDestination;
}

Subject explainLines(const Failure& failure, const FailureScene& scene, TextBuilder& text) noexcept {
  const std::uint64_t records = scene.recordsWritten;
  switch (failure.operation) {
    case FileOperation::Read:
      text.append("read failed");
      if (scene.linesRead > 0) text.append(" after line ").appendDecimal(scene.linesRead);
      appendReason(text, failure);
      return kSource;
    case FileOperation::Write:
      if (failure.kind == FailureKind::BadRecordNumber) {
        text.append("cannot write record ").appendDecimal(records + 1).append(": an .atr file holds at most ");
        text.appendDecimal(kMaxRecordCount).append(" records");
        return kDestination;
      }
      if (records > 0) {
        text.append("write failed after record ").appendDecimal(records);
      } else {
        text.append("write failed at record 1");
      }
      if (failure.errorNumber != 0) {
        appendReason(text, failure);
        return kDestination;
      }
      // A short write: the file system took part of the record.
      if (records > 0) {
        text.append(": only part of record ").appendDecimal(records + 1).append(" fit");
      } else {
        text.append(": only part of it fit");
      }
      return kDestination;
    case FileOperation::None:
      return {Subject::Of::SourceLine,
              describeLineFailure(scene.line, scene.values, scene.record, failure.kind, text)};
    default:
      break;
  }
  return explainWithoutFile(failure, text);
}

}  // namespace

Subject explainFailure(const Failure& failure, const FailureScene& scene, TextBuilder& out) noexcept {
  switch (scene.stage) {
    case Stage::SourceOpen:
      appendReason(out.append("cannot open for reading"), failure);
      return kSource;
    case Stage::DestinationCheck:
      return explainDestinationInUse(scene.destinationInUse, failure.errorNumber, out);
    case Stage::DestinationOpen:
      return explainDestinationOpen(failure, scene, out);
    case Stage::Lines:
      return explainLines(failure, scene, out);
    case Stage::SourceClose:
      appendReason(out.append("cannot close"), failure);
      return kSource;
    case Stage::DestinationClose:
      appendReason(out.append("cannot close"), failure);
      return kDestination;
    case Stage::Words:
    case Stage::ClosingMessage:
      break;
  }
  return explainWithoutFile(failure, out);
}

void explainMissingDestination(std::string_view source, TextBuilder& out) noexcept {
  constexpr std::string_view kBefore = "missing the destination name after '";
  const std::size_t room = Diagnostics::roomForName(Diagnostics::kProgram.size() + kBefore.size() + 1);
  out.append(kBefore).appendName(source, room).append('\'');
}

void explainSourceName(std::string_view, TextBuilder& out) noexcept {
  out.append("the source name's stem is longer than 8 bytes");
}

void explainDestinationName(std::string_view, std::string_view capitalised, TextBuilder& out) noexcept {
  out.append(capitalised.ends_with(".ATR") ? "the destination name is longer than 12 bytes"
                                           : "the destination name does not end in .ATR");
}

}  // namespace orbitrax
