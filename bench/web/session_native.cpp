// bench_web_session LIST [ROUNDS]: the web front end's conversion
// session, natively, over LIST read from its file in the line reader's
// chunks; the records of each step are dropped. One line a round:
//   native-session SECONDS LINES
// (wall time of the round and the lines it read). bench/web/run.sh runs it
// beside the same session in the WebAssembly module under Node
// (session_module.mjs), on the same list.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/file_api.hpp"
#include "lines/source_file.hpp"
#include "web/conversion_session.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_web_session LIST [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  orbitrax::PosixFileApi files;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    orbitrax::SourceFile source(files);
    source.open(argv[1]);
    orbitrax::web::ConversionSession session(source);
    while (session.step() == orbitrax::web::SessionState::Converting) {
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (session.state() != orbitrax::web::SessionState::Finished) {
      std::fprintf(stderr, "bench_web_session: stopped: %s\n", std::string(session.stopWords()).c_str());
      return 1;
    }
    std::printf("native-session %.6f %llu\n", seconds.count(), static_cast<unsigned long long>(session.linesRead()));
  }
  return 0;
}
