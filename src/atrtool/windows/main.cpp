// atrtool's entry point on Windows. Its arguments are those the C runtime
// splits the command line into (quotes group words, as for any Windows
// tool: atrtool is no DOS program); its two streams are the C runtime's
// descriptors 1 and 2, which write their bytes unchanged. No descriptor
// WindowsFileApi opens is ever 0, 1 or 2, so a closed standard stream needs
// nothing opened in its place.
#include <fcntl.h>
#include <io.h>

#include "atrtool/atrtool.hpp"
#include "common/windows/windows_file_api.hpp"
#include "common/windows/windows_process_api.hpp"

int main(int argc, char** argv) {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  orbitrax::WindowsFileApi files;
  orbitrax::WindowsProcessApi process;
  return orbitrax::atrtool::runAtrtoolProcess(argc, argv, files, process, 1, 2);
}
