#include "support/windows/windows_process.hpp"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace orbitrax::support {
namespace {

HANDLE checked(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("a handle for the child could not be made");
  return h;
}

SECURITY_ATTRIBUTES inherited() {
  SECURITY_ATTRIBUTES a{};
  a.nLength = sizeof a;
  a.bInheritHandle = TRUE;
  return a;
}

// A file of the temporary directory that goes when its last handle does.
HANDLE captureFile() {
  char folder[MAX_PATH];
  char name[MAX_PATH];
  if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "otx", 0, name) == 0)
    throw std::runtime_error("no temporary file for a child's output");
  SECURITY_ATTRIBUTES a = inherited();
  return checked(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 &a, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

std::string readAll(HANDLE h) {
  std::string bytes;
  if (h == nullptr) return bytes;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

void closeIfOpen(void*& h) {
  if (h != nullptr) CloseHandle(static_cast<HANDLE>(h));
  h = nullptr;
}

}  // namespace

std::string windowsPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("no full path for " + path);
  return std::string(full, n);
}

std::string quotedArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

StartedProcess::StartedProcess(const std::string& program, const ProcessOptions& options) {
  SECURITY_ATTRIBUTES a = inherited();
  const HANDLE in = checked(CreateFileA(options.stdinPath.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &a, OPEN_EXISTING, 0, nullptr));
  HANDLE out = nullptr;
  HANDLE pipeReader = nullptr;
  if (options.stdoutBrokenPipe) {
    if (!CreatePipe(&pipeReader, &out, &a, 0)) throw std::runtime_error("CreatePipe failed");
    CloseHandle(pipeReader);
  } else if (!options.stdoutPath.empty()) {
    out = checked(CreateFileA(options.stdoutPath.c_str(), options.stdoutAppends ? FILE_APPEND_DATA : GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &a, OPEN_EXISTING, 0,
                                  nullptr));
  } else if (!options.noStdout) {
    out = captureFile();
    out_ = out;
  }
  const HANDLE err = captureFile();
  err_ = err;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string commandLine = quotedArgument(windowsPath(program)) + options.commandTail;
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  PROCESS_INFORMATION started{};
  const DWORD flags = options.newProcessGroup ? CREATE_NEW_PROCESS_GROUP : 0;
  const BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                 options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &started);
  CloseHandle(in);
  if (out != nullptr && out != out_) CloseHandle(out);
  if (!ok) {
    closeIfOpen(out_);
    closeIfOpen(err_);
    throw std::runtime_error("CreateProcess of " + program + " failed");
  }
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  id_ = started.dwProcessId;
}

StartedProcess::~StartedProcess() {
  if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }
  closeIfOpen(process_);
  closeIfOpen(out_);
  closeIfOpen(err_);
}

bool StartedProcess::endsWithin(unsigned long milliseconds) {
  return WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

ProcessResult StartedProcess::finish() {
  WaitForSingleObject(process_, INFINITE);
  ProcessResult result;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  result.exitCode = code;
  result.stdoutBytes = readAll(out_);
  result.stderrBytes = readAll(err_);
  return result;
}

}  // namespace orbitrax::support
