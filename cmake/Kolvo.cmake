# Helpers shared by every folder's CMakeLists.txt.
#
#   kolvo_library(NAME SOURCES a.cpp b.cpp DEPS other_lib ...)
#   kolvo_tests(NAME SOURCES tests/a_test.cpp DEPS ... [BATCH_SIZE n])
#
# Headers are included by their path from the repository root.
#
#   kolvo_build_tool(NAME) for an executable the build itself runs (a
#   generator): in the fuzz build it is compiled without the coverage hook and
#   given an empty one, since only the fuzz executables link the driver.

#   kolvo_library(NAME ... NO_PCH) for a library compiled with options of its
#   own (the uninstrumented references), which cannot share the precompiled
#   header below.
function(kolvo_library name)
  cmake_parse_arguments(ARG "NO_PCH" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(NOT ARG_NO_PCH)
    kolvo_use_library_pch(${name} kolvo_library_pch)
  endif()
endfunction()

# The standard headers most library files include, parsed once into the
# precompiled header of kolvo_library_pch and reused by every library: a
# library file spends a fifth of its compile parsing them. Only standard
# headers go in, so a file still names every header of this tree it uses
# (the layer check reads those). The libraries compiled with
# KOLVO_GLUE_CODE_OPTIONS reuse kolvo_glue_pch, made with those options
# (a precompiled header serves only compiles with its own optimisation level).
set(KOLVO_LIBRARY_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <span> <sstream> <string>
  <string_view> <unordered_map> <utility> <variant> <vector>)

function(kolvo_library_pch name)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/library_pch.cpp)
  target_compile_options(${name} PRIVATE -fpch-preprocess ${ARGN})
  target_precompile_headers(${name} PRIVATE ${KOLVO_LIBRARY_PCH_HEADERS})
endfunction()

# -fpch-preprocess lets the compiler cache cache the objects that use it.
function(kolvo_use_library_pch name pch)
  target_compile_options(${name} PRIVATE -fpch-preprocess)
  set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${pch})
endfunction()

# GoogleTest and the standard headers every test includes (gmock only where a
# test includes it), parsed once into the precompiled header of kolvo_test_pch
# (tests/support) and reused by every test target (the compile options match:
# all come from this file and the top-level CMakeLists.txt).
function(kolvo_use_test_pch name)
  target_compile_options(${name} PRIVATE -fpch-preprocess ${KOLVO_TEST_CODE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM kolvo_test_pch)
endfunction()

# Test files compile in batches, one translation unit per batch, so the
# headers they share are parsed and their inline code instantiated once per
# batch instead of once per file: most of a test file's compile time is the
# library headers it includes. A file joins a batch when its helpers sit in a
# namespace named after the file; a file with an anonymous namespace compiles
# alone, as every file of a batch would share that one namespace and its
# helpers' names would clash. Each batch is a generated file of #include lines
# by path from the checkout, so the compiler cache still keys it relative to
# the checkout (CMake's own unity files name the sources by absolute path).
# A file that compiles alone but not in its batch has usually had a call made
# ambiguous by a header another file of the batch includes: qualify the call.
# The batches are drawn up when CMake runs: after giving a file an anonymous
# namespace, re-run it. KOLVO_TEST_BATCH_SIZE=1 compiles every file alone.
set(KOLVO_TEST_BATCH_SIZE 32 CACHE STRING "Test files compiled as one translation unit (1 compiles each alone)")

function(kolvo_test_batches name out)
  # A caller may ask for smaller batches (KOLVO_BATCH_SIZE in its scope) where
  # its files are each large: one unit of many would take long and much memory.
  set(size ${KOLVO_TEST_BATCH_SIZE})
  if(DEFINED KOLVO_BATCH_SIZE AND KOLVO_TEST_BATCH_SIZE GREATER 1)
    set(size ${KOLVO_BATCH_SIZE})
  endif()
  set(alone)
  set(batched)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    file(STRINGS ${path} anonymous REGEX "^namespace [{]")
    if(anonymous OR KOLVO_TEST_BATCH_SIZE LESS 2)
      list(APPEND alone ${path})
    else()
      list(APPEND batched ${path})
    endif()
  endforeach()
  set(sources ${alone})
  set(lines)
  set(members)
  set(count 0)
  set(batch 0)
  list(LENGTH batched left)
  foreach(path IN LISTS batched)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    string(APPEND lines "#include \"${relative}\"\n")
    list(APPEND members ${path})
    math(EXPR count "${count} + 1")
    math(EXPR left "${left} - 1")
    if(count EQUAL size OR left EQUAL 0)
      if(count EQUAL 1)
        list(APPEND sources ${members})
      else()
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/batch_${batch}.cpp)
        # Written only when the list changes, so an unchanged batch is not rebuilt.
        file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: test files compiled as one unit.\n${lines}" @ONLY)
        # The members stay in the target, unbuilt, for tools that list its files.
        set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
        list(APPEND sources ${file} ${members})
        math(EXPR batch "${batch} + 1")
      endif()
      set(lines)
      set(members)
      set(count 0)
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(kolvo_tests name)
  if(NOT KOLVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "SOURCES;DEPS" ${ARGN})
  if(ARG_BATCH_SIZE)
    set(KOLVO_BATCH_SIZE ${ARG_BATCH_SIZE})
  endif()
  kolvo_test_batches(${name} sources ${ARG_SOURCES})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The fixtures' folder comes from kolvo_test_source_dir, not from a
  # definition here, so the test objects do not depend on the checkout's path.
  target_link_libraries(${name} PRIVATE kolvo_test_source_dir)
  kolvo_use_test_pch(${name})
  # MMGT_OPT=1: OpenCASCADE, the tests' STEP reader (tests/support), takes
  # its many small blocks from pools of its own instead of one malloc each;
  # it is an uninstrumented checker, and its mallocs through the sanitizers'
  # allocator cost the read-back tests more than half their time.
  kolvo_discover_suites(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "MMGT_OPT=1")
endfunction()

# A folder whose library is every .cpp beside its CMakeLists.txt and whose tests
# are every .cpp in its tests/ folder, so that files can be added without
# touching the list:
#   kolvo_folder(kolvo_geometry DEPS kolvo_base PRIVATE_DEPS ... TEST_DEPS ...)
# SUBFOLDERS names folders whose .cpp files (and tests/*.cpp) join the same
# library and test binary, for a library organised by idea in subfolders.
function(kolvo_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;SUBFOLDERS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub IN LISTS ARG_SUBFOLDERS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(sources)
  set(tests)
  foreach(dir IN LISTS dirs)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
  endforeach()
  if(sources)
    kolvo_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  else()
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(tests)
    kolvo_tests(${name}_tests SOURCES ${tests} DEPS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# The folders (with everything below them) whose libraries compile with
# KOLVO_GLUE_CODE_OPTIONS in the sanitizer build: request handling, transport
# and clients, whose tests spend their time in sockets, files and threads.
# The code they call into (geometry, nesting, the product builders, the
# design readers) keeps the build's optimisation, as the catalog sweeps and
# the route tests' rebuilds run there. A new folder below one of these
# needs nothing.
set(KOLVO_GLUE_FOLDERS server service cam_client bug_report client app ui)

# Applies KOLVO_GLUE_CODE_OPTIONS to every library under `dir` that lies in
# one of KOLVO_GLUE_FOLDERS (test executables already compile at -O0).
function(kolvo_glue_options dir)
  if(NOT KOLVO_GLUE_CODE_OPTIONS)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" top "${relative}")
  if(top IN_LIST KOLVO_GLUE_FOLDERS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
        target_compile_options(${target} PRIVATE ${KOLVO_GLUE_CODE_OPTIONS})
        get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(pch STREQUAL "kolvo_library_pch")
          set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kolvo_glue_pch)
        endif()
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kolvo_glue_options(${sub})
  endforeach()
endfunction()

function(kolvo_build_tool name)
  if(KOLVO_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize-coverage=trace-pc)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/main/coverage_stub.cpp)
  endif()
endfunction()

# The link graph of the project's own targets, written when CMake runs for the
# link check (tests/layers): one line per target, tab-separated: its name, its
# folder relative to the checkout, its type, and what it links
# (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES, ";"-separated, as CMake holds
# them). A name that is not a line of the file is a library from outside.
function(kolvo_link_graph_lines dir out)
  set(lines "${${out}}")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${source_dir})
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    list(REMOVE_DUPLICATES links)
    string(APPEND lines "${target}\t${folder}\t${type}\t${links}\n")
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kolvo_link_graph_lines(${sub} lines)
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(kolvo_write_link_graph file)
  set(lines)
  kolvo_link_graph_lines(${CMAKE_SOURCE_DIR} lines)
  file(CONFIGURE OUTPUT ${file} CONTENT "${lines}" @ONLY)
endfunction()

# The libraries where the tests spend their processor time computing (the
# nest's searches and compaction, ...) compile with KOLVO_HOT_CODE_OPTIONS in
# the sanitizer build: their sweeps run several times faster optimised, which
# saves the test run far more than the extra compile costs.
function(kolvo_hot_options target)
  if(NOT KOLVO_HOT_CODE_OPTIONS)
    return()
  endif()
  target_compile_options(${target} PRIVATE ${KOLVO_HOT_CODE_OPTIONS})
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kolvo_hot_pch)
endfunction()
