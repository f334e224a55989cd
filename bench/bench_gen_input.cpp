// Writes benchmark inputs for the converter from a real orbit list.
//
//   bench_gen_input [--if-missing] --lines N [--extra BYTES] LIST OUT
//       N lines, the lines of LIST repeated in order (line k is line
//       k mod |LIST| of LIST), each followed by BYTES filler bytes (default 0)
//       and CR LF.
//   bench_gen_input [--if-missing] --single-line BYTES LIST OUT
//       BYTES bytes with no line end at all: the first line of LIST, then
//       filler up to BYTES.
//
// Filler bytes are printable ASCII (0x21-0x7E), never CR, LF, 0x1A or NUL,
// so they never end a line or the data. The output is the same on every run
// for the same arguments; with --if-missing an existing OUT of exactly the
// size the arguments give is left as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_gen_input: %s\n", what.c_str());
  std::exit(1);
}

[[noreturn]] void dieErrno(const std::string& what) { die(what + ": " + std::strerror(errno)); }

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: bench_gen_input [--if-missing] --lines N [--extra BYTES] LIST OUT\n"
               "       bench_gen_input [--if-missing] --single-line BYTES LIST OUT\n");
  std::exit(2);
}

std::uint64_t parseCount(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') usage();
  return value;
}

std::string readWholeFile(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) dieErrno(std::string("cannot open ") + path);
  std::string data;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) dieErrno(std::string("cannot read ") + path);
    if (got == 0) break;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return data;
}

// The non-empty lines of the list, without their CR LF or LF.
std::vector<std::string_view> splitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (lf == std::string_view::npos) break;
    data.remove_prefix(lf + 1);
  }
  return lines;
}

// Output through one large buffer: the generator's own speed only decides
// how long the first benchmark run waits for its inputs.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) dieErrno("cannot create " + path);
    buffer_.reserve(kCapacity);
  }

  void append(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t room = kCapacity - buffer_.size();
      const std::size_t n = bytes.size() < room ? bytes.size() : room;
      buffer_.append(bytes.data(), n);
      bytes.remove_prefix(n);
      if (buffer_.size() == kCapacity) flush();
    }
  }

  void close() {
    flush();
    if (::close(fd_) != 0) dieErrno("cannot close " + path_);
  }

 private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  void flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (put < 0) dieErrno("cannot write " + path_);
      done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
  }

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

// A block of filler long enough for any request, cut as needed.
std::string makeFiller(std::size_t length) {
  std::string filler(length, ' ');
  for (std::size_t i = 0; i < length; ++i) filler[i] = static_cast<char>(0x21 + i % (0x7F - 0x21));
  return filler;
}

bool hasSize(const std::string& path, std::uint64_t size) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_size) == size;
}

}  // namespace

int main(int argc, char** argv) {
  bool ifMissing = false;
  bool singleLine = false;
  bool haveCount = false;
  std::uint64_t count = 0;  // lines, or bytes with --single-line
  std::uint64_t extra = 0;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--if-missing") {
      ifMissing = true;
    } else if (arg == "--lines" && i + 1 < argc) {
      count = parseCount(argv[++i]);
      haveCount = true;
    } else if (arg == "--single-line" && i + 1 < argc) {
      count = parseCount(argv[++i]);
      haveCount = true;
      singleLine = true;
    } else if (arg == "--extra" && i + 1 < argc) {
      extra = parseCount(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      usage();
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (!haveCount || positional.size() != 2 || (singleLine && extra != 0)) usage();

  const std::string list = readWholeFile(positional[0]);
  const std::vector<std::string_view> lines = splitLines(list);
  if (lines.empty()) die(std::string(positional[0]) + " holds no line");
  const std::string outPath = positional[1];

  std::uint64_t size = 0;
  if (singleLine) {
    if (count < lines[0].size()) die("--single-line is shorter than the first line of the list");
    size = count;
  } else {
    const std::uint64_t rounds = count / lines.size();
    const std::uint64_t rest = count % lines.size();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::uint64_t times = rounds + (k < rest ? 1 : 0);
      size += times * (lines[k].size() + extra + 2);
    }
  }
  if (ifMissing && hasSize(outPath, size)) return 0;

  Output out(outPath);
  if (singleLine) {
    out.append(lines[0]);
    const std::string filler = makeFiller(std::size_t{1} << 20);
    for (std::uint64_t left = count - lines[0].size(); left > 0;) {
      const std::size_t n = left < filler.size() ? static_cast<std::size_t>(left) : filler.size();
      out.append(std::string_view(filler).substr(0, n));
      left -= n;
    }
  } else {
    const std::string filler = makeFiller(static_cast<std::size_t>(extra));
    for (std::uint64_t k = 0; k < count; ++k) {
      out.append(lines[k % lines.size()]);
      out.append(filler);
      out.append("\r\n");
    }
  }
  out.close();
  if (!hasSize(outPath, size)) die(outPath + " does not have the expected size");
  return 0;
}
