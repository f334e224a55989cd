#include "atrtool/command_line.hpp"

#include <optional>

#include "atrtool/text_escapes.hpp"

namespace orbitrax::atrtool {
namespace {

[[noreturn]] void usageError(std::string message) { throw UsageError{std::move(message)}; }

enum class LongOption : std::uint8_t { Help, Version, Format, Strict };

struct OptionRule {
  std::string_view name;
  LongOption option;
  bool takesArgument;
};
constexpr OptionRule kOptions[] = {
    {"help", LongOption::Help, false},
    {"version", LongOption::Version, false},
    {"format", LongOption::Format, true},
    {"strict", LongOption::Strict, false},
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
    if (!found->takesArgument)
      usageError("option '--" + std::string(found->name) + "' doesn't allow an argument");
    written.argument = std::string(body.substr(equals + 1));
  }
  return written;
}

// The commands: each is one row, with the number of file operands it takes
// and the options that belong to it.
struct CommandRow {
  std::string_view name;
  Action action;
  std::size_t operands;
  bool takesFormat;
  bool takesStrict;
};
constexpr CommandRow kCommands[] = {
    {"dump", Action::Dump, 1, true, false},
    {"diff", Action::Diff, 2, false, false},
    {"check", Action::Check, 1, false, true},
};

DumpFormat formatNamed(const std::string& name) {
  const auto format = dumpFormatNamed(name);
  if (!format) usageError("invalid argument '" + shownName(name) + "' for '--format' (valid: table, csv, jsonl)");
  return *format;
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
    if (looksLikeOption) {
      if (arg[1] != '-') usageError("unrecognized option '" + shownName(arg) + "'");
      const WrittenOption written = readLongOption(arg);
      switch (written.rule->option) {
        case LongOption::Help: return Invocation{Action::Help, DumpFormat::Table, false, {}};
        case LongOption::Version: return Invocation{Action::Version, DumpFormat::Table, false, {}};
        case LongOption::Strict:
          if (command == nullptr || !command->takesStrict) usageError("unrecognized option '" + shownName(arg) + "'");
          inv.strict = true;
          continue;
        case LongOption::Format:
          if (command == nullptr || !command->takesFormat) usageError("unrecognized option '" + shownName(arg) + "'");
          if (written.argument) {
            inv.format = formatNamed(*written.argument);
          } else {
            if (i + 1 == args.size()) usageError("option '--format' requires an argument");
            inv.format = formatNamed(args[++i]);
          }
          continue;
      }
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
  if (inv.files.size() > wanted) usageError("extra operand '" + shownName(inv.files[wanted]) + "'");
  return inv;
}

}  // namespace orbitrax::atrtool
