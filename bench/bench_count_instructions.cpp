// Counts the instructions a program executes in user mode, on this
// processor, by single-stepping it under ptrace.
//
//   bench_count_instructions [--from FUNCTION] [--functions F1,F2,...] [--code-lines FILE] PROGRAM [ARG...]
//
// Prints the count and the program's exit status, then one line for each of
// the functions named with --functions: its calls and the instructions
// executed inside them, the functions they call included (inclusive
// counts; a call of a function while it is already running counts in the
// outer call only). The program's standard output goes to /dev/null. Exits
// with 0 when the program exited with 0, 1 otherwise.
//
// With --code-lines FILE it also writes, to FILE, one line for every 64-byte
// line of code the program ran in user mode: its address (hexadecimal,
// less the program's load address when the address lies in the program
// itself; "lib:" and the address when it lies elsewhere, in a shared
// library or the vdso) and how many times a step entered it from another
// line. The program then runs with its address space laid out without
// randomization, so that two runs name a library's lines alike. The code a
// program runs between two system calls that push it out of the
// instruction caches is fetched again after each of them, line by line.
//
// Functions are named as C++ spells them, without the parameter list
// (orbitrax::convertLine, orbitrax::(anonymous namespace)::scaleToDouble);
// a name stands for every overload. They are looked up in PROGRAM's own
// symbol table, so PROGRAM must not be stripped. With --from, the program
// runs at full speed up to the first call of FUNCTION (main, say) and the
// count starts there: loading and linking a dynamically linked program take
// well over a million instructions, the same in every run.
//
// It exists because the converter's arithmetic runs on the x87 unit, which
// valgrind emulates with 64-bit doubles: under valgrind the values differ,
// and so does every path chosen by a value (a parsed year that is not a
// whole number there takes the checked path), so valgrind's instruction
// counts are not the converter's. Single steps run the real instructions.
// A step is one instruction (one iteration of a repeated string
// instruction); the instructions of system calls, in the kernel, are not
// counted. A step costs a trap into the kernel: in a virtual machine about
// ten thousand steps a second, half that with --functions.
#include <cxxabi.h>
#include <elf.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_count_instructions: %s\n", what.c_str());
  std::exit(2);
}

struct FunctionSymbol {
  std::string name;      // demangled, without the parameter list
  std::uint64_t value;   // its address, or its offset from the load address
};

struct SymbolTable {
  std::vector<FunctionSymbol> functions;
  bool positionIndependent = false;
  std::uint64_t codeEnd = 0;  // one past the end of the last function
};

std::string withoutParameters(const std::string& mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  std::free(demangled);
  // The parameter list is the last parenthesised group at depth 0 that
  // follows the name; "(anonymous namespace)" stands inside the name.
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (name[i] == '(' && depth == 0 && name.compare(i, 21, "(anonymous namespace)") != 0) return name.substr(0, i);
  }
  return name;
}

SymbolTable readSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Elf64_Ehdr header;
  if (file.size() < sizeof header) die(path + " is no ELF file");
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    die(path + " is no 64-bit ELF file");
  auto section = [&](std::size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  SymbolTable table;
  table.positionIndependent = header.e_type == ET_DYN;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_SYMTAB) continue;
    const Elf64_Shdr names = section(symbols.sh_link);
    for (std::size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + symbols.sh_offset + k * sizeof symbol, sizeof symbol);
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0) continue;
      table.functions.push_back({withoutParameters(file.data() + names.sh_offset + symbol.st_name), symbol.st_value});
      table.codeEnd = std::max<std::uint64_t>(table.codeEnd, symbol.st_value + symbol.st_size);
    }
  }
  if (table.functions.empty()) die(path + " has no symbol table (stripped?)");
  return table;
}

std::vector<std::uint64_t> valuesOf(const SymbolTable& table, const std::string& name) {
  std::vector<std::uint64_t> values;
  for (const FunctionSymbol& f : table.functions)
    if (f.name == name) values.push_back(f.value);
  if (values.empty()) die("no function " + name + " in the symbol table");
  return values;
}

// Where the child's executable is mapped: the start of its first mapping.
std::uint64_t loadAddress(pid_t child) {
  std::ifstream maps("/proc/" + std::to_string(child) + "/maps");
  std::string line;
  if (!std::getline(maps, line)) die("cannot read the child's mappings");
  return std::stoull(line.substr(0, line.find('-')), nullptr, 16);
}

user_regs_struct registersOf(pid_t child) {
  user_regs_struct regs;
  if (ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0) die("cannot read the registers");
  return regs;
}

// Runs the stopped child up to the first execution of address: a
// breakpoint there, removed once it is hit.
void runTo(pid_t child, std::uint64_t address) {
  errno = 0;
  const long word = ptrace(PTRACE_PEEKTEXT, child, reinterpret_cast<void*>(address), nullptr);
  if (errno != 0) die("cannot read the child's code");
  const long trap = (word & ~0xFFL) | 0xCC;
  if (ptrace(PTRACE_POKETEXT, child, reinterpret_cast<void*>(address), reinterpret_cast<void*>(trap)) != 0)
    die("cannot set the breakpoint");
  int status = 0;
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0 ||
        waitpid(child, &status, 0) != child)
      die("lost the child");
    if (!WIFSTOPPED(status)) die("the program ended before the function was called");
    if (WSTOPSIG(status) == SIGTRAP) break;
    signal = WSTOPSIG(status);
  }
  user_regs_struct regs = registersOf(child);
  if (regs.rip != address + 1) die("stopped elsewhere than at the breakpoint");
  regs.rip = address;
  if (ptrace(PTRACE_SETREGS, child, nullptr, &regs) != 0 ||
      ptrace(PTRACE_POKETEXT, child, reinterpret_cast<void*>(address), reinterpret_cast<void*>(word)) != 0)
    die("cannot restore the code");
}

struct Tracked {
  std::string name;
  unsigned long long calls = 0;
  unsigned long long instructions = 0;
  bool running = false;
};

// A call in progress: the function, and the stack pointer at its entry
// (pointing at the return address); the call has returned once the stack
// pointer is above it.
struct Frame {
  std::size_t function;
  std::uint64_t entryStack;
};

std::vector<std::string> splitAtCommas(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    // Commas inside a template argument list do not split.
    std::size_t end = start;
    int depth = 0;
    while (end < list.size() && (list[end] != ',' || depth != 0)) {
      if (list[end] == '<') ++depth;
      if (list[end] == '>') --depth;
      ++end;
    }
    names.push_back(list.substr(start, end - start));
    if (end >= list.size()) return names;
    start = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::optional<std::string> from;
  std::vector<std::string> functionNames;
  std::optional<std::string> codeLinesPath;
  while (first + 1 < argc) {
    const std::string option = argv[first];
    if (option == "--from") {
      from = argv[first + 1];
    } else if (option == "--functions") {
      functionNames = splitAtCommas(argv[first + 1]);
    } else if (option == "--code-lines") {
      codeLinesPath = argv[first + 1];
    } else {
      break;
    }
    first += 2;
  }
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: bench_count_instructions [--from FUNCTION] [--functions F1,F2,...] [--code-lines FILE] "
                 "PROGRAM [ARG...]\n");
    return 2;
  }
  const bool needSymbols = from || !functionNames.empty() || codeLinesPath;
  const SymbolTable symbols = needSymbols ? readSymbols(argv[first]) : SymbolTable{};

  const pid_t child = fork();
  if (child < 0) die("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
    if (codeLinesPath && personality(ADDR_NO_RANDOMIZE) == -1) _exit(127);
    execv(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  // The first stop is the SIGTRAP of the exec.
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) die(std::string(argv[first]) + " did not start");
  const std::uint64_t base = symbols.positionIndependent ? loadAddress(child) : 0;
  if (from) runTo(child, base + valuesOf(symbols, *from).front());

  std::vector<Tracked> tracked;
  std::map<std::uint64_t, std::size_t> entries;  // entry address -> tracked function
  for (const std::string& name : functionNames) {
    for (const std::uint64_t value : valuesOf(symbols, name)) entries[base + value] = tracked.size();
    tracked.push_back({name});
  }
  std::vector<Frame> frames;
  std::map<std::uint64_t, unsigned long long> codeLines;  // line address -> times entered
  std::uint64_t lastCodeLine = 0;

  unsigned long long steps = 0;
  int signal = 0;
  for (;;) {
    // The instruction about to run is looked at once (not again when the
    // last stop was a signal's, not a step's): its code line, and then it
    // is counted in every call in progress, after the calls it has left are
    // closed and a call it enters is opened.
    if ((codeLinesPath || !tracked.empty()) && signal == 0) {
      const user_regs_struct regs = registersOf(child);
      const std::uint64_t line = regs.rip & ~std::uint64_t{63};
      if (codeLinesPath && line != lastCodeLine) ++codeLines[line];
      lastCodeLine = line;
      while (!frames.empty() && regs.rsp > frames.back().entryStack) {
        tracked[frames.back().function].running = false;
        frames.pop_back();
      }
      const auto entry = entries.find(regs.rip);
      if (entry != entries.end() && !tracked[entry->second].running) {
        tracked[entry->second].running = true;
        ++tracked[entry->second].calls;
        frames.push_back({entry->second, regs.rsp});
      }
      for (const Frame& frame : frames) ++tracked[frame.function].instructions;
    }
    if (ptrace(PTRACE_SINGLESTEP, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0)
      die("single step failed");
    if (waitpid(child, &status, 0) != child) die("lost the child");
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    signal = 0;
    if (WSTOPSIG(status) == SIGTRAP) {
      ++steps;
    } else {
      signal = WSTOPSIG(status);  // the program's own signal, passed on
    }
  }
  if (codeLinesPath) {
    std::FILE* out = std::fopen(codeLinesPath->c_str(), "w");
    if (out == nullptr) die("cannot write " + *codeLinesPath);
    for (const auto& [line, entered] : codeLines) {
      if (line >= base && line - base < symbols.codeEnd)
        std::fprintf(out, "%llx %llu\n", static_cast<unsigned long long>(line - base), entered);
      else
        std::fprintf(out, "lib:%llx %llu\n", static_cast<unsigned long long>(line), entered);
    }
    if (std::fclose(out) != 0) die("cannot write " + *codeLinesPath);
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%llu instructions, exit status %d\n", steps, code);
  for (const Tracked& t : tracked) std::printf("%14llu %10llu calls  %s\n", t.instructions, t.calls, t.name.c_str());
  return code == 0 ? 0 : 1;
}
