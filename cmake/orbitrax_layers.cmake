# Include roots, one per layer.
#
# The headers of a layer are included as "<layer>/<file>.hpp". Each library
# reaches them through an include root of its own in the build tree, which
# holds that one layer (a link to its folder); a target sees the roots of
# the libraries it links, and no other. The layers depend one way: the front
# ends (driver, atrtool, web) -> findings -> conversion -> recordfile ->
# common, and findings -> lines -> common, lines beside the conversion and
# reaching neither it nor the record layer; the front ends reach the
# conversion and the lines directly too. Each links only the ones below it:
# an include from a layer above fails to compile, in the libraries and in
# the test programs alike.
function(orbitrax_include_root target layer folder)
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${layer} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A test that the include roots keep a layer out of reach: a probe source
# that includes `header` is compiled as a library linked to `library` (built
# by the test, not by the build), and the test passes when the compiler
# cannot find the header (its name shows in the error) or, with REACHABLE,
# when the probe compiles. The probes share one lock: they build in the
# build tree.
function(orbitrax_layering_test library header)
  cmake_parse_arguments(PARSE_ARGV 2 arg "REACHABLE" "" "")
  string(MAKE_C_IDENTIFIER "${library}_${header}" id)
  set(probe ${PROJECT_BINARY_DIR}/layering/${id}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  add_library(layering_${id} OBJECT EXCLUDE_FROM_ALL ${probe})
  target_link_libraries(layering_${id} PRIVATE ${library})
  if(arg_REACHABLE)
    set(name "Layering.${library}.reaches.${header}")
  else()
    set(name "Layering.${library}.doesNotReach.${header}")
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target layering_${id})
  set_tests_properties(${name} PROPERTIES LABELS unit RESOURCE_LOCK build_tree)
  if(NOT arg_REACHABLE)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${header}")
  endif()
endfunction()
