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
# The flags, in the compiler's and the linker's lines alike:
# - C++ exceptions, which the converter raises its failures as, as
#   WebAssembly's own (-fwasm-exceptions: Node 20 and every current browser
#   run them; the JavaScript form costs a call into JavaScript at every
#   call that may throw);
# - WebAssembly's 128-bit SIMD (-msimd128), and emscripten's mapping of
#   the SSE2 intrinsics onto it (-msse2), so that the line reader's 16-byte
#   scan builds here as on x86-64; neither touches a floating-point
#   operation;
# - link-time optimisation across the libraries (-flto).
# Together with the software backend's 64-bit wide arithmetic, which it
# takes by itself on WebAssembly (wide::Default in extended_soft.hpp: there
# unsigned __int128 becomes library calls, slower than the backend's own
# 64-bit steps), they took the conversion from 2.6 to 1.6 times the native
# software build's time a line (docs/performance.md).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(ORBITRAX_NODE_PATH /usr/share/nodejs CACHE PATH "Where Debian's node-acorn is, for emscripten's optimizer")
get_filename_component(compat ${CMAKE_CURRENT_LIST_DIR}/../../web/compat/libcxx13.hpp ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -msimd128 -msse2 -flto -include ${compat}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -msimd128 -flto")
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=${ORBITRAX_NODE_PATH})
