#include "driver/run_words.hpp"

#include <algorithm>

#include "conversion/line_failure.hpp"
#include "driver/diagnostics.hpp"
#include "recordfile/record_file.hpp"

namespace orbitrax {
namespace {

constexpr Subject kRun{Subject::Of::Run};
constexpr Subject kSource{Subject::Of::Source};
constexpr Subject kDestination{Subject::Of::Destination};

// Whether a name starts from the root, or from a drive ("C:").
bool isAbsolute(std::string_view name) noexcept {
  return name.starts_with('/') || name.starts_with('\\') || (name.size() >= 2 && name[1] == ':');
}

// The bytes of a name up to and with its last folder separator (or drive).
std::size_t folderLength(std::string_view name) noexcept {
  const std::size_t last = name.find_last_of("/\\");
  if (last != std::string_view::npos) return last + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

// The room for a name inside a message that is itself about a name (the
// line's first): half of what the line leaves for the two besides `words`.
std::size_t roomForASecondName(std::size_t words) noexcept {
  constexpr std::size_t kSeparator = 2;  // ": " after the first name
  return Diagnostics::roomForName(Diagnostics::kProgram.size() + kSeparator + words) / 2;
}
// text, then ": " and the system's reason where there is an errno.
void appendReason(TextBuilder& text, int errorNumber) noexcept {
  if (errorNumber != 0) text.append(": ").appendSystemReason(errorNumber);
}
void appendReason(TextBuilder& text, const Failure& failure) noexcept { appendReason(text, failure.errorNumber); }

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
  appendReason(text.append("cannot stat"), errorNumber);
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

void explainWarningsNotShown(std::uint64_t count, TextBuilder& out) noexcept {
  out.appendCounted(count, "more warning").append(" not shown (atrtool check lists them all)");
}

void explainMissingDestination(std::string_view source, TextBuilder& out) noexcept {
  constexpr std::string_view kBefore = "missing the destination name after '";
  const std::size_t room = Diagnostics::roomForName(Diagnostics::kProgram.size() + kBefore.size() + 1);
  out.append(kBefore).appendName(source, room).append('\'');
}

void explainSourceName(std::string_view typed, TextBuilder& out) noexcept {
  constexpr std::string_view kWhy = "the source name's stem is longer than 8 bytes; ";
  constexpr std::string_view kHere = "give the name as ./";
  constexpr std::string_view kThere = "run orbitrax in the list's folder and give the name as ./";
  constexpr std::string_view kThen = " (the stem before the first point is then empty)";
  // "./" before a relative name leaves the stem empty; an absolute one is
  // named from its own folder.
  const bool absolute = isAbsolute(typed);
  const std::string_view before = absolute ? kThere : kHere;
  const std::string_view shown = absolute ? typed.substr(folderLength(typed)) : typed;
  out.append(kWhy).append(before);
  out.appendName(shown, roomForASecondName(kWhy.size() + before.size() + kThen.size())).append(kThen);
}

void explainDestinationName(std::string_view typed, std::string_view capitalised, TextBuilder& out) noexcept {
  if (!capitalised.ends_with(".ATR")) {
    out.append("the destination name does not end in .ATR");
    return;
  }
  out.append("the destination name is longer than 12 bytes; give a shorter name, in the current folder");
  // Such as the name's stem cut to 8 bytes (a UTF-8 character is not cut
  // apart), with its extension as typed: when the file would take it.
  const std::string_view base = typed.substr(folderLength(typed));
  std::string_view stem = base.substr(0, std::min(base.find('.'), base.size()));
  constexpr std::size_t kLongestStem = kLongestDestinationName - 4;  // before ".ATR"
  if (stem.size() > kLongestStem) {
    std::size_t cut = kLongestStem;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem = stem.substr(0, cut);
  }
  const std::string_view extension = typed.substr(typed.size() - 4);
  FixedText<kLongestDestinationName> suggested;
  suggested.builder().append(stem).append(extension);
  // The name rules refuse no letter and read the device words in either
  // case: the suggestion is tested as typed.
  if (stem.empty() || findRecordFileNameRefusal(suggested.view()).reason != NameRefusal::Reason::None) return;
  out.append(" (such as ").appendName(suggested.view()).append(')');
}

}  // namespace orbitrax
