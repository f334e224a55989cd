# What `cmake --install BUILD [--prefix P]` puts under the prefix, and the
# Debian package `cpack -G DEB` makes of it (in the build directory):
#
#   bin/orbitrax, bin/atrtool
#   share/man/man1/orbitrax.1.gz, share/man/man1/atrtool.1.gz
#   share/doc/orbitrax/README.md, format.md, examples/sample.txt,
#     copyright, changelog.gz
#   share/bash-completion/completions/orbitrax, atrtool
#
# Nothing of the tests or the benchmarks is installed. The man pages and the
# changelog are compressed as Debian wants them in a package (gzip -9n: the
# highest level, no name or time stamp, the same bytes on every build); where
# there is no gzip the two pages are installed as they are. The Windows build
# installs one folder instead, which `cpack` makes into
# orbitrax-VERSION-win64.zip (cmake/orbitrax_windows_package.cmake).
if(WIN32)
  include(cmake/orbitrax_windows_package.cmake)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS orbitrax atrtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md docs/format.md docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(ORBITRAX_GZIP gzip)
if(ORBITRAX_GZIP)
  set(compressed)
  foreach(file docs/man/orbitrax.1 docs/man/atrtool.1 docs/changelog)
    get_filename_component(name ${file} NAME)
    set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${copy}
      COMMAND ${ORBITRAX_GZIP} -9nf ${copy}
      DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
    list(APPEND compressed ${copy}.gz)
  endforeach()
  add_custom_target(orbitrax_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/compressed/orbitrax.1.gz ${PROJECT_BINARY_DIR}/compressed/atrtool.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  message(STATUS "gzip not found: the man pages are installed uncompressed, the changelog as it is")
  install(FILES docs/man/orbitrax.1 docs/man/atrtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES docs/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES examples/sample.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Where bash-completion looks for a command's completion: a file of the
# command's name, sourced, not run (no #!, not executable).
install(FILES completions/orbitrax completions/atrtool
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The package: orbitrax_VERSION_ARCH.deb, installed under /usr.
set(ORBITRAX_PACKAGE_MAINTAINER "ORBITRAX maintainers <orbitrax@example.org>"
    CACHE STRING "The Maintainer field of the Debian package: a name and an address in angle brackets")
if(NOT ORBITRAX_PACKAGE_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "ORBITRAX_PACKAGE_MAINTAINER is \"${ORBITRAX_PACKAGE_MAINTAINER}\": "
                      "it takes a name and an address in angle brackets, as \"A Name <a.name@example.org>\"")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbitrax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert asteroid orbit lists into .atr files of orbit records")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "orbitrax reads an asteroid orbit list in fixed-column ASCII text, one\n"
    "asteroid a line, and writes a binary .atr file of 101-byte orbit records:\n"
    "the name, the perihelion date and distance, the period and the elements\n"
    "it copies, computed bit for bit in the x87 double-extended format.\n"
    "atrtool shows the records of an .atr file as a table, CSV or JSON Lines,\n"
    "compares two files record by record, and checks a list before it is\n"
    "converted: every line the converter would stop at, and the likely mistakes.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORBITRAX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The dependencies are those dpkg-shlibdeps finds in the two programs (it
# comes with dpkg-dev); without it, the libraries every build links, at the
# versions of Debian 12's toolchain.
find_program(ORBITRAX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORBITRAX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
  message(STATUS "dpkg-shlibdeps not found: the package's dependencies are stated by hand")
endif()
include(CPack)
