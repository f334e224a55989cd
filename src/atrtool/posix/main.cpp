#include "atrtool/atrtool.hpp"
#include "common/posix/posix_file_api.hpp"
#include "common/posix/posix_process_api.hpp"

int main(int argc, char** argv) {
  orbitrax::openClosedStandardStreams();
  orbitrax::PosixFileApi files;
  orbitrax::PosixProcessApi process;
  return orbitrax::atrtool::runAtrtoolProcess(argc, argv, files, process, 1, 2);
}
