# What `cmake --install BUILD [--prefix P]` puts under the prefix, and the
# Debian package `cpack -G DEB` makes of it (in the build directory):
#
#   bin/orbitrax, bin/atrtool
#   share/man/man1/orbitrax.1, share/man/man1/atrtool.1
#   share/doc/orbitrax/README.md, format.md, examples/sample.txt
#
# Nothing of the tests or the benchmarks is installed.
include(GNUInstallDirs)

install(TARGETS orbitrax atrtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/orbitrax.1 docs/man/atrtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/sample.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The package: orbitrax_VERSION_ARCH.deb, installed under /usr.
set(ORBITRAX_PACKAGE_MAINTAINER "ORBITRAX maintainers <orbitrax@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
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
