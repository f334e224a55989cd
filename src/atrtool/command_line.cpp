#include "atrtool/command_line.hpp"

#include <charconv>
#include <optional>

#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

[[noreturn]] void usageError(std::string message) { throw UsageError{std::move(message)}; }

enum class Option : std::uint8_t {
  Help, Version, Format, Records, Fields, Encoding, NoHeader, Brief, MaxUlps, MaxCount, Color, Strict,
};
enum class Argument : std::uint8_t { None, Required, OnlyAfterEquals };

// The commands an option belongs to, one bit each.
enum : std::uint8_t { kDump = 1, kDiff = 2, kCheck = 4, kInfo = 8, kEvery = 15 };

struct OptionRule {
  std::string_view name;
  char shortName;  // 0: none
  Option option;
  Argument argument;
  std::uint8_t commands;
};
constexpr OptionRule kOptions[] = {
    {"help", 'h', Option::Help, Argument::None, kEvery},
    {"version", 'V', Option::Version, Argument::None, kEvery},
    {"format", 0, Option::Format, Argument::Required, kDump},
    {"records", 0, Option::Records, Argument::Required, kDump},
    {"fields", 0, Option::Fields, Argument::Required, kDump},
    {"encoding", 0, Option::Encoding, Argument::Required, kDump},
    {"no-header", 0, Option::NoHeader, Argument::None, kDump},
    {"brief", 'q', Option::Brief, Argument::None, kDiff},
    {"max-ulps", 0, Option::MaxUlps, Argument::Required, kDiff},
    {"max-count", 0, Option::MaxCount, Argument::Required, kDiff},
    {"color", 0, Option::Color, Argument::OnlyAfterEquals, kDiff | kCheck},
    {"strict", 0, Option::Strict, Argument::None, kCheck},
};

// A long option as given: its rule (found by exact name or unambiguous
// prefix), and the text after '=' when there is one.
struct WrittenOption {
  const OptionRule* rule;
  std::optional<std::string> argument;
};

WrittenOption readLongOption(const std::string& arg) {
  const std::string_view body = std::string_view(arg).substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const OptionRule* found = nullptr;
  int matches = 0;
  for (const OptionRule& rule : kOptions) {
    if (name.empty()) break;
    if (rule.name == name) {
      found = &rule;
      matches = 1;
      break;
    }
    if (rule.name.substr(0, name.size()) == name) {
      found = &rule;
      ++matches;
    }
  }
  if (matches == 0) usageError("unrecognized option '" + shownName(arg) + "'");
  if (matches > 1) usageError("option '" + shownName(arg) + "' is ambiguous");
  WrittenOption written{found, std::nullopt};
  if (equals != std::string_view::npos) {
    if (found->argument == Argument::None)
      usageError("option '--" + std::string(found->name) + "' doesn't allow an argument");
    written.argument = std::string(body.substr(equals + 1));
  }
  return written;
}

// The commands: each is one row, with the number of file operands it takes
// (at least; and at most, unless it takes any number).
struct CommandRow {
  std::string_view name;
  Action action;
  std::uint8_t bit;
  std::size_t operands;
  bool moreOperands;
};
constexpr CommandRow kCommands[] = {
    {"dump", Action::Dump, kDump, 1, false},
    {"diff", Action::Diff, kDiff, 2, false},
    {"check", Action::Check, kCheck, 1, true},
    {"info", Action::Info, kInfo, 1, false},
};

std::string invalidArgument(const std::string& value, std::string_view option, std::string_view valid) {
  return "invalid argument '" + shownName(value) + "' for '--" + std::string(option) + "' (" + std::string(valid) +
         ")";
}

// A whole number of decimal digits, no sign, that fits in 64 bits.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

RecordRange recordRange(const std::string& text) {
  const std::string_view valid = "N, N-M or N-, records counted from 1";
  const std::size_t dash = text.find('-');
  const auto first = wholeNumber(std::string_view(text).substr(0, dash));
  RecordRange range;
  if (first && *first >= 1) {
    range.first = *first;
    if (dash == std::string::npos) {
      range.last = *first;
      return range;
    }
    const std::string_view rest = std::string_view(text).substr(dash + 1);
    if (rest.empty()) return range;
    const auto last = wholeNumber(rest);
    if (last && *last >= *first) {
      range.last = *last;
      return range;
    }
  }
  usageError(invalidArgument(text, "records", valid));
}

// "all", or the names of columns, comma-separated, each once.
void chooseFields(DumpOptions& options, const std::string& text) {
  options.narrowOnATerminal = false;
  if (text == "all") {
    options.columns.reset();
    return;
  }
  ColumnList columns;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto column = dumpColumnNamed(name);
    if (!column) {
      std::string valid;
      for (const DumpColumn& c : kDumpColumns) valid += std::string(c.name) + ", ";
      usageError("invalid field '" + shownName(name) + "' for '--fields' (valid: " + valid + "or all)");
    }
    for (const std::size_t earlier : columns)
      if (earlier == *column) usageError("field '" + name + "' given twice in '--fields'");
    columns.push_back(*column);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  options.columns = std::move(columns);
}

std::uint64_t countArgument(const std::string& text, std::string_view option, std::uint64_t least) {
  const auto n = wholeNumber(text);
  if (!n || *n < least)
    usageError(invalidArgument(text, option, least == 0 ? "a whole number" : "a whole number from 1"));
  return *n;
}

// Applies one option, with its argument when it takes one; false for the
// help and the version, which end the reading.
bool apply(Invocation& inv, const OptionRule& rule, const std::optional<std::string>& argument) {
  switch (rule.option) {
    case Option::Help: inv = Invocation{}; inv.action = Action::Help; return false;
    case Option::Version: inv = Invocation{}; inv.action = Action::Version; return false;
    case Option::Format: {
      const auto format = dumpFormatNamed(*argument);
      if (!format) usageError(invalidArgument(*argument, "format", "valid: table, csv, tsv, json, jsonl"));
      inv.dump.format = *format;
      return true;
    }
    case Option::Records: inv.dump.records = recordRange(*argument); return true;
    case Option::Fields: chooseFields(inv.dump, *argument); return true;
    case Option::Encoding: {
      const auto encoding = nameEncodingNamed(*argument);
      if (!encoding) usageError(invalidArgument(*argument, "encoding", "valid: utf8, latin1, cp437, cp1252"));
      inv.dump.encoding = *encoding;
      return true;
    }
    case Option::NoHeader: inv.dump.header = false; return true;
    case Option::Brief: inv.diff.brief = true; return true;
    case Option::MaxUlps: inv.diff.maxUlps = countArgument(*argument, "max-ulps", 0); return true;
    case Option::MaxCount: inv.diff.maxCount = countArgument(*argument, "max-count", 1); return true;
    case Option::Color: {
      if (!argument) {
        inv.color = ColorChoice::Always;
        return true;
      }
      const auto choice = colorChoiceNamed(*argument);
      if (!choice) usageError(invalidArgument(*argument, "color", "valid: auto, always, never"));
      inv.color = *choice;
      return true;
    }
    case Option::Strict: inv.strict = true; return true;
  }
  return true;
}

bool belongs(const OptionRule& rule, const CommandRow* command) {
  if (rule.commands == kEvery) return true;
  return command != nullptr && (rule.commands & command->bit) != 0;
}

}  // namespace

Invocation parseCommandLine(const std::vector<std::string>& args) {
  Invocation inv;
  const CommandRow* command = nullptr;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
    if (looksLikeOption && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (looksLikeOption && arg[1] != '-') {
      for (std::size_t k = 1; k < arg.size(); ++k) {
        const OptionRule* rule = nullptr;
        for (const OptionRule& r : kOptions)
          if (r.shortName != 0 && r.shortName == arg[k]) rule = &r;
        if (rule == nullptr || !belongs(*rule, command))
          usageError("unrecognized option '-" + shownName(std::string_view(arg).substr(k, 1)) + "'");
        if (!apply(inv, *rule, std::nullopt)) return inv;
      }
      continue;
    }
    if (looksLikeOption) {
      WrittenOption written = readLongOption(arg);
      const OptionRule& rule = *written.rule;
      if (!belongs(rule, command)) usageError("unrecognized option '" + shownName(arg) + "'");
      if (rule.argument == Argument::Required && !written.argument) {
        if (i + 1 == args.size()) usageError("option '--" + std::string(rule.name) + "' requires an argument");
        written.argument = args[++i];
      }
      if (!apply(inv, rule, written.argument)) return inv;
      continue;
    }
    if (command == nullptr) {
      for (const CommandRow& row : kCommands)
        if (row.name == arg) command = &row;
      if (command == nullptr) usageError("unknown command '" + shownName(arg) + "'");
      inv.action = command->action;
      continue;
    }
    inv.files.push_back(arg);
  }
  if (command == nullptr) usageError("missing command");
  const std::size_t wanted = command->operands;
  if (inv.files.empty()) usageError("missing file operand");
  if (inv.files.size() < wanted) usageError("missing operand after '" + shownName(inv.files.back()) + "'");
  if (inv.files.size() > wanted && !command->moreOperands)
    usageError("extra operand '" + shownName(inv.files[wanted]) + "'");
  std::size_t standardInputs = 0;
  for (const std::string& file : inv.files) standardInputs += namesStandardInput(file) ? 1u : 0u;
  if (standardInputs > 1) usageError("'-' (standard input) given more than once");
  return inv;
}

}  // namespace orbitrax::atrtool
