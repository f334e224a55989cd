# What the Windows build installs, all in one folder, and the ZIP that
# `cpack` (in the build directory) makes of it, orbitrax-VERSION-win64.zip,
# whose one top folder is orbitrax-VERSION-win64:
#
#   orbitrax.exe, atrtool.exe
#   README.md, format.md, sample.txt (the first 20 lines of the shipped list)
#   orbitrax.txt, atrtool.txt (the manuals, rendered from the man pages)
#
# The manuals are rendered by groff (Debian's groff-base) as plain text;
# without groff they are left out, with a warning.
install(TARGETS orbitrax atrtool RUNTIME DESTINATION .)
install(FILES README.md docs/format.md examples/sample.txt DESTINATION .)

find_program(ORBITRAX_GROFF groff)
if(ORBITRAX_GROFF)
  set(manuals)
  foreach(page orbitrax atrtool)
    set(text ${PROJECT_BINARY_DIR}/manuals/${page}.txt)
    # Latin-1 (the accented letters of the pages as Windows' own code page
    # has them) with no bold, underline or overstrike: text any editor shows.
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/manuals
      COMMAND sh -c "\"$0\" -man -Tlatin1 -P-c -P-b -P-o -P-u \"$1\" > \"$2\""
              ${ORBITRAX_GROFF} ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${text}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
      COMMENT "Rendering the manual ${page}.txt"
      VERBATIM)
    list(APPEND manuals ${text})
  endforeach()
  add_custom_target(orbitrax_manuals ALL DEPENDS ${manuals})
  install(FILES ${manuals} DESTINATION .)
else()
  message(WARNING "groff not found (Debian package groff-base): the Windows package has no manuals")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orbitrax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orbitrax-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
