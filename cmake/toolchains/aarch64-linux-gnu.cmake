# Cross build for aarch64 Linux with Debian's cross compilers
# (g++-aarch64-linux-gnu) and its sysroot /usr/aarch64-linux-gnu; the built
# programs run under qemu-aarch64 (qemu-user).
#
#   cmake --preset aarch64        (build-aarch64/, this file)
#
# Every program is linked statically, so qemu-aarch64 runs it without the
# target's dynamic loader or libraries on the host. ctest runs the test
# programs under the emulator (CMAKE_CROSSCOMPILING_EMULATOR), and the tests
# run the converter through it too (ORBITRAX_TEST_LAUNCHER).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(ORBITRAX_QEMU_AARCH64 qemu-aarch64)
if(ORBITRAX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBITRAX_QEMU_AARCH64})
endif()
