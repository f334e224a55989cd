# Test programs. The tests live in tests/, one folder per layer and one for
# atrtool over tests/support, the proofs in tests/proofs, and in bench/ (the
# tools' own checks). Each program links the layer it tests and the support
# of that layer, nothing above (cmake/orbitrax_layers.cmake), and carries
# the labels that select it:
#
#   unit        in-process tests of one layer, on fakes wherever the
#               operating system would be involved
#   e2e         runs of the built converter in temporary directories: exact
#               standard output, exit status and destination bytes
#   faults      faults injected into runs of the converter
#   privileged  needs root (a mount, another user) or a pseudo-terminal; a
#               test skips what it cannot have
#   nosanitize  runs the converter under a resource limit that the sanitizer
#               runtimes cannot start under (address space, descriptors)
#   signals     terminating signals at random moments of a big run; the soak
#               test preset runs it with a few hundred kills
#   slow        the reference model re-run over the fixture list
#   replay      the fuzz targets over their seed corpora
#   bench       checks of the benchmark tools
#   docs        the man pages render without a warning
#   install     what a user's machine does: cmake --install into a
#               temporary prefix and the installed converter run; a
#               configure and build without GoogleTest; the README's two
#               set-up commands in one shell
#   proof       a part of a proof of a fast path (tests/proofs), at the size
#               CI runs; left out of the suite's test presets
#   proof_full  the same part at its full size (the proofs-full preset)
#   fuzz        a libFuzzer target for ORBITRAX_FUZZ_SECONDS (the fuzz
#               build only)
#
# orbitrax_test_program(<name> LABELS <label>... LINK <library>... SOURCES <file>...)
#
# With ORBITRAX_TESTED_CONVERTER (programs built elsewhere under test) only
# the programs labelled e2e or faults are made.
function(orbitrax_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS;LINK;SOURCES")
  if(ORBITRAX_TESTED_CONVERTER AND NOT arg_LABELS MATCHES "(^|;)(e2e|faults)(;|$)")
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest GTest::gtest_main orbitrax_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS)
  # The labels are set by a script that ctest reads after the discovered
  # tests: a list of labels does not survive gtest_discover_tests's
  # PROPERTIES.
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${arg_LABELS}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

