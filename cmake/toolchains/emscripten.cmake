# WebAssembly with Debian's emscripten (3.1.6): the libraries the web front
# end converts with and its module (web/). The arithmetic model takes its
# software backend there: WebAssembly has no x87 unit.
#
#   cmake --preset wasm        (build-wasm/, this file)
#
# Two gaps of that emscripten are bridged here, for every file it compiles:
# - its libc++ 13 has neither std::bit_cast nor a floating std::to_chars:
#   web/compat/libcxx13.hpp supplies them, included before anything else;
# - its optimizer, which runs when a program is linked, needs Debian's
#   node-acorn, in Debian's shared Node folder (dpkg -L node-acorn), where
#   Node does not look by itself: every link names it in NODE_PATH.
# The converter raises its failures as C++ exceptions: they are on, in the
# compiler's and the linker's flags alike.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(ORBITRAX_NODE_PATH /usr/share/nodejs CACHE PATH "Where Debian's node-acorn is, for emscripten's optimizer")
get_filename_component(compat ${CMAKE_CURRENT_LIST_DIR}/../../web/compat/libcxx13.hpp ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -include ${compat}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${ORBITRAX_NODE_PATH})
