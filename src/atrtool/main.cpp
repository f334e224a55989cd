#include <string>
#include <vector>

#include "atrtool/atrtool.hpp"
#include "common/file_api.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  orbitrax::PosixFileApi files;
  orbitrax::atrtool::FdTextSink out(1);
  orbitrax::atrtool::FdTextSink err(2);
  return orbitrax::atrtool::runAtrtool(args, files, out, err);
}
