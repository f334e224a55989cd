#include "atrtool/tool_context.hpp"

#include "atrtool/text_escapes.hpp"
#include "atrtool/tool_error.hpp"

namespace orbitrax::atrtool {

void refuseInputThatIsOutput(const ToolContext& context, int fd, std::string_view path) {
  if (!context.process.isRegularFile(context.outFd)) return;
  bool same = false;
  if (context.files.sameFile(fd, context.outFd, &same) == 0 && same)
    raiseToolError(shownInputName(path) + ": input file is output file");
}

int endWithToolError(const ToolContext& context, const ToolError& error, int status) noexcept {
  try {
    context.out.flush();
  } catch (...) {
  }
  writeDiagnostic(context.err, error.message);
  return status;
}

}  // namespace orbitrax::atrtool
