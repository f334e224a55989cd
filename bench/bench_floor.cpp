// The floor of the converter's cost: the same reads and the same writes as
// orbitrax, and nothing else.
//
//   bench_floor SOURCE DESTINATION
//
// It opens the destination read-write (creating it) and cuts it to length 0,
// reads the source in 64 KiB chunks and makes one 101-byte pwrite at offset
// (k-1) * 101 for the k-th non-empty line. The record bytes are a constant;
// what is measured is the cost of the reads, the line-end scan and the
// writes. No console output: the converter's few hundred bytes of banner and
// closing text are not worth a floor of their own.
//
// Line rules, those of the converter: a line ends at CR (an LF right after
// it is dropped) or at LF; a line of no bytes takes no record; NUL bytes are
// dropped wherever they stand; the first 0x1A ends the data; a last line
// without a line end still counts. An LF right after a CR, taken as the end
// of a line of its own, ends an empty line, which takes no record either:
// so for the records written every CR and every LF simply ends a line.
//
// Exit status 0, or 1 with a message on stderr when an operation fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kChunkSize = 65536;
constexpr std::size_t kRecordSize = 101;

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEndOfData = 0x1A;
constexpr unsigned char kNul = 0x00;

[[noreturn]] void fail(const char* what, const char* path) {
  std::fprintf(stderr, "bench_floor: %s %s: %s\n", what, path, std::strerror(errno));
  std::exit(1);
}

// The first byte in [p, end) that is CR, LF, 0x1A or NUL, or end. Every
// other byte is line content, whose value the floor does not need; this scan
// is the least any line reader has to do.
const unsigned char* findSpecial(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i eod = _mm_set1_epi8(static_cast<char>(kEndOfData));
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, eod), _mm_cmpeq_epi8(v, nul)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != kCr && *p != kLf && *p != kEndOfData && *p != kNul) ++p;
  return p;
}

class RecordWriter {
 public:
  RecordWriter(int fd, const char* path) : fd_(fd), path_(path) {
    std::memset(record_, 'F', sizeof record_);
  }

  void writeNext() {
    const off_t offset = static_cast<off_t>(count_) * static_cast<off_t>(kRecordSize);
    const ssize_t put = ::pwrite(fd_, record_, kRecordSize, offset);
    if (put < 0) fail("cannot write", path_);
    if (static_cast<std::size_t>(put) != kRecordSize) {
      errno = ENOSPC;
      fail("short write to", path_);
    }
    ++count_;
  }

 private:
  int fd_;
  const char* path_;
  std::uint64_t count_ = 0;
  unsigned char record_[kRecordSize];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_floor SOURCE DESTINATION\n");
    return 2;
  }
  const char* sourcePath = argv[1];
  const char* destinationPath = argv[2];

  const int source = ::open(sourcePath, O_RDONLY);
  if (source < 0) fail("cannot open", sourcePath);
  const int destination = ::open(destinationPath, O_RDWR | O_CREAT, 0666);
  if (destination < 0) fail("cannot open", destinationPath);
  if (::ftruncate(destination, 0) != 0) fail("cannot truncate", destinationPath);

  RecordWriter records(destination, destinationPath);
  static unsigned char chunk[kChunkSize];
  bool lineHasBytes = false;  // the line being read holds a byte of content
  bool atEnd = false;
  while (!atEnd) {
    const ssize_t got = ::read(source, chunk, sizeof chunk);
    if (got < 0) fail("cannot read", sourcePath);
    if (got == 0) break;
    const unsigned char* p = chunk;
    const unsigned char* const end = chunk + got;
    while (p < end) {
      const unsigned char* special = findSpecial(p, end);
      if (special != p) {
        lineHasBytes = true;
        p = special;
        if (p == end) break;
      }
      const unsigned char byte = *p++;
      if (byte == kNul) continue;
      if (byte == kEndOfData) {
        atEnd = true;
        break;
      }
      if (lineHasBytes) records.writeNext();
      lineHasBytes = false;
    }
  }
  if (lineHasBytes) records.writeNext();

  if (::close(source) != 0) fail("cannot close", sourcePath);
  if (::close(destination) != 0) fail("cannot close", destinationPath);
  return 0;
}
