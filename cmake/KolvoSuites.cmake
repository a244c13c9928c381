# CTest runs a test binary once per test suite (`--gtest_filter=Suite.*`),
# not once per test: a sanitized test binary spends about a quarter of a
# second of processor time starting (the address sanitizer registers a few
# million instrumented globals), which once per test came to a tenth of the
# whole test run. A suite's tests share one process, so a test may not lean
# on a fresh process: what it sets up, it takes down.
#
#   kolvo_discover_suites(target PROPERTIES KEY VALUE ...)
#
# After each link the binary lists its tests (`--gtest_list_tests`) and a
# CTest file is written with one test per suite, named after the suite, run
# in the target's binary folder with the given properties. A suite whose
# every test is disabled is registered disabled, so it shows in the summary.
set(KOLVO_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kolvo_suites_discover.cmake)

function(kolvo_discover_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  list(APPEND ARG_PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The properties as CTest-file text, bracket-quoted, written once here.
  set(text)
  list(LENGTH ARG_PROPERTIES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_PROPERTIES ${i} key)
    list(GET ARG_PROPERTIES ${j} value)
    string(APPEND text " ${key} [==[${value}]==]")
  endforeach()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(WRITE ${base}_suite_properties.txt "${text}")
  set(suites_file ${base}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${suites_file}
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${suites_file}
            -D PROPERTIES_FILE=${base}_suite_properties.txt -P ${KOLVO_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
