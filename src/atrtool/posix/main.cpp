#include "atrtool/atrtool.hpp"
#include "common/posix/posix_file_api.hpp"

int main(int argc, char** argv) {
  orbitrax::openClosedStandardStreams();
  orbitrax::PosixFileApi files;
  return orbitrax::atrtool::runAtrtoolProcess(argc, argv, files, 1, 2);
}
