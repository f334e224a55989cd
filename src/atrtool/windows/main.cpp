// atrtool's entry point on Windows. Its arguments are those the C runtime
// splits the command line into (quotes group words, as for any Windows
// tool: atrtool is no DOS program); its two streams write their bytes
// unchanged.
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "atrtool/atrtool.hpp"
#include "common/windows/windows_file_api.hpp"

int main(int argc, char** argv) {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  orbitrax::WindowsFileApi files;
  orbitrax::atrtool::FdTextSink out(1);
  orbitrax::atrtool::FdTextSink err(2);
  return orbitrax::atrtool::runAtrtool(args, files, out, err);
}
