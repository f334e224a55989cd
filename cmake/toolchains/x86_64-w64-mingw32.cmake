# Cross build for 64-bit Windows with Debian's MinGW-w64 cross compilers
# (g++-mingw-w64-x86-64), the -posix flavour, whose C++ library has
# std::thread and std::mutex (GoogleTest uses them); the built programs run
# under Wine (wine64).
#
#   cmake --preset windows        (build-windows/, this file)
#
# Every program is linked statically: the .exe needs no DLL beyond the
# system's own (KERNEL32, msvcrt). cmake/orbitrax_windows.cmake runs the test
# programs, and the converter in the end-to-end tests, under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
