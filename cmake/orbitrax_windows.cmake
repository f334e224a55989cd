# The Windows build (cmake/toolchains/x86_64-w64-mingw32.cmake): what every
# target is compiled with there (cmake/orbitrax_wine.cmake runs its tests).
#
# off_t is 32 bits in MinGW-w64 unless _FILE_OFFSET_BITS is 64: the file
# interface's offsets reach 4 GiB. <windows.h> without its min/max macros
# and its rarely used parts.
add_compile_definitions(_FILE_OFFSET_BITS=64 NOMINMAX WIN32_LEAN_AND_MEAN)
