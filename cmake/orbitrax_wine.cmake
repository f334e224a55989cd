# The Windows cross build's tests under Wine (Debian's wine64), included
# once GoogleTest is found: ctest runs every test program under wine64
# (CMAKE_CROSSCOMPILING_EMULATOR), and the end-to-end tests, built for this
# machine in wine-e2e/ of the build tree, run orbitrax.exe and atrtool.exe
# through the same command (ORBITRAX_TEST_LAUNCHER), as the aarch64 build's
# run its converter under qemu.

# Debian's wine64 package puts its program in wine's library folder, not on
# PATH.
find_program(ORBITRAX_WINE64 wine64 PATHS /usr/lib/wine NO_CACHE)
find_program(ORBITRAX_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CACHE)
if(NOT ORBITRAX_WINE64 OR NOT ORBITRAX_WINESERVER)
  message(WARNING "wine64 not found (Debian package wine64): the tests are left out "
                  "(ORBITRAX_BUILD_TESTS is OFF); orbitrax.exe and atrtool.exe are built.")
  set(ORBITRAX_BUILD_TESTS OFF)
  return()
endif()

# A prefix of the build's own, made here once: the test programs run in
# parallel (and are asked for their tests as they are built), and a first
# run that makes the prefix takes seconds.
set(ORBITRAX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine/prefix)
set(ORBITRAX_WINE_RUN ${PROJECT_BINARY_DIR}/wine/run)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/wine)
# Every program of the prefix talks to one server. One that Wine starts by
# itself leaves as soon as its last client has gone, and a program started
# in that moment loses its connection ("wine client error: recvmsg:
# Connection reset by peer"): parallel tests on a loaded machine meet it.
# So the script starts the server first, to stay five minutes after its
# last client (where one runs already, that start fails and does nothing).
# The first program a new server sees starts the prefix's services, which
# live as long as the server and keep that program's descriptors: were it
# a test, whoever reads the test's output to its end (ctest, test
# discovery) would wait five minutes more. So a program with no
# descriptors of the caller's comes first, under a lock, so that no test
# starts between the server and the services; neither the server nor the
# services get the lock's descriptor, which would hold the lock for their
# lifetime. Both start in a session of their own, so that no signal meant
# for the test that happened to start them (its process group, a
# terminal's Ctrl-C) ends the server under every other test.
file(WRITE ${ORBITRAX_WINE_RUN}
  "#!/bin/sh\n"
  "# Runs a Windows program of this build under Wine, in the build's own prefix.\n"
  "export WINEPREFIX='${ORBITRAX_WINE_PREFIX}' WINEDEBUG=-all\n"
  "(\n"
  "  flock 9\n"
  "  if setsid -w '${ORBITRAX_WINESERVER}' -p300 </dev/null >/dev/null 2>&1 9>&-; then\n"
  "    setsid -w '${ORBITRAX_WINE64}' cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&-\n"
  "  fi\n"
  ") 9>'${ORBITRAX_WINE_PREFIX}.lock'\n"
  "exec '${ORBITRAX_WINE64}' \"$@\"\n")
file(CHMOD ${ORBITRAX_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
if(NOT EXISTS ${ORBITRAX_WINE_PREFIX}/drive_c)
  message(STATUS "orbitrax: making the Wine prefix ${ORBITRAX_WINE_PREFIX}")
  execute_process(COMMAND ${ORBITRAX_WINE_RUN} wineboot.exe --init
                  RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
  if(NOT made EQUAL 0 OR NOT EXISTS ${ORBITRAX_WINE_PREFIX}/drive_c)
    message(FATAL_ERROR "wineboot could not make the Wine prefix ${ORBITRAX_WINE_PREFIX}")
  endif()
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBITRAX_WINE_RUN})

# The end-to-end and fault tests run the converter as POSIX child processes
# (pipes, FIFOs, signals, limits), so they are built for this machine by a
# configuration of their own over the same sources, which tests the
# programs of this build instead of its own (ORBITRAX_TESTED_CONVERTER) and
# compares them with its own native converter. ctest runs its tests with
# this build's.
include(ExternalProject)
ExternalProject_Add(orbitrax_wine_e2e
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/wine-e2e
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    -DORBITRAX_BUILD_BENCHMARKS=OFF
    -DORBITRAX_ARITHMETIC=${ORBITRAX_ARITHMETIC}
    -DORBITRAX_TESTED_CONVERTER=$<TARGET_FILE:orbitrax>
    -DORBITRAX_TESTED_ATRTOOL=$<TARGET_FILE:atrtool>
    -DORBITRAX_TESTED_PLATFORM=windows
    -DORBITRAX_TEST_LAUNCHER=${ORBITRAX_WINE_RUN}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS orbitrax atrtool)
set(tests_there ${PROJECT_BINARY_DIR}/wine-e2e/tests.cmake)
file(WRITE ${tests_there} "subdirs(\"${PROJECT_BINARY_DIR}/wine-e2e\")\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${tests_there})
