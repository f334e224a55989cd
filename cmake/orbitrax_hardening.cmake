# The hardening every program of the build gets, the two shipped ones and the
# test and benchmark programs alike, so that the suite and the benchmarks run
# the code as it is packaged:
#
#   PIE                  position-independent executables, loaded at a random
#                        address (a static link, the cross build's, stays at
#                        its fixed address: gcc's -static wins over -pie)
#   -z relro, -z now     every symbol bound at start-up, then the relocated
#                        data made read-only
#   stack protector      a canary in every function with an array or an
#                        address-taken local
#   _FORTIFY_SOURCE=2    the C library's checked calls where the compiler knows
#                        the buffer's size; it needs optimisation, so a Debug
#                        build goes without
#
# None of them touches floating-point code generation. The sanitized and the
# fuzz builds go without: the checked calls would hide from AddressSanitizer
# the accesses it is there to see. They are Linux's (ELF and the GNU C
# library): a build for another system (WebAssembly, Windows) goes without.
option(ORBITRAX_HARDEN "Build with PIE, full RELRO, the stack protector and _FORTIFY_SOURCE=2 (Linux)" ON)
if(NOT ORBITRAX_HARDEN OR ORBITRAX_SANITIZE OR ORBITRAX_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# -fPIE for every object, the libraries' too, as a PIE-by-default compiler
# does: the position-independent code of a library (-fPIC) would assume its
# functions may be interposed and keep them from being inlined.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  add_compile_options(${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  add_link_options(${CMAKE_CXX_LINK_OPTIONS_PIE})
else()
  message(STATUS "orbitrax hardening: the linker makes no PIE here: ${pie_output}")
endif()
add_compile_options(-fstack-protector-strong
  # Undefined first: a compiler that predefines it would warn of the redefinition.
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
