# The repository's root, also when a project of its own (the fuzz target's) includes this file.
get_filename_component(RS_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The standard headers most sources include, compiled once for the whole tree: the libraries and the
# simulators' object libraries use one precompiled header, which needs the compile options it was built
# with (programs compile position-independent executables instead). A library whose options differ (GTK's
# -pthread) passes OWN and compiles the headers for itself. ./test turns it on for its clang tree, where it
# takes a third or more off a source's compile time; C sources are left alone.
option(RS_PCH "Precompile the common standard headers once for the libraries" OFF)
set(_rs_pch_headers)
foreach(_h algorithm chrono cstdint cstring filesystem fstream functional map memory mutex optional sstream string
           string_view vector)
  list(APPEND _rs_pch_headers "$<$<COMPILE_LANGUAGE:CXX>:<${_h}>>")
endforeach()
function(rs_precompile_library_headers name)
  cmake_parse_arguments(ARG "OWN" "" "" ${ARGN})
  if(NOT RS_PCH)
    return()
  endif()
  if(ARG_OWN)
    target_precompile_headers(${name} PRIVATE ${_rs_pch_headers})
    return()
  endif()
  if(NOT TARGET rs_library_pch)
    set(_source ${PROJECT_BINARY_DIR}/pch/rs_library_pch.cpp)
    file(CONFIGURE OUTPUT ${_source} CONTENT "// The source the libraries' shared precompiled header is built for.\n")
    add_library(rs_library_pch OBJECT ${_source})
    target_precompile_headers(rs_library_pch PRIVATE ${_rs_pch_headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM rs_library_pch)
endfunction()

# The programs' counterpart: executables compile as position-independent executables, which a library's
# precompiled header does not fit, so the simulators' and the application's programs share a second one,
# built for a program that does nothing.
function(rs_precompile_program_headers name)
  if(NOT RS_PCH)
    return()
  endif()
  if(NOT TARGET rs_program_pch)
    set(_source ${PROJECT_BINARY_DIR}/pch/rs_program_pch.cpp)
    file(CONFIGURE OUTPUT ${_source}
         CONTENT "// The program the executables' shared precompiled header is built for.\nint main() { return 0; }\n")
    add_executable(rs_program_pch ${_source})
    target_precompile_headers(rs_program_pch PRIVATE ${_rs_pch_headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM rs_program_pch)
endfunction()

# Unity builds: a library's sources compiled in batches, each batch one translation unit, so the headers
# the batch shares are read and their templates instantiated once. ./test turns it on for its clang tree;
# the default tree compiles every source on its own, so a file that misses an include still fails there.
# File-scope names (anonymous namespaces, statics) must differ between the files of one library.
option(RS_UNITY "Compile each library's sources in unity batches" OFF)
set(RS_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
# Compiles a target's sources in batches of `size`; sources whose path below the calling folder matches one of
# the regular expressions after it are compiled on their own.
function(rs_batch_sources name size)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  get_target_property(_src ${name} SOURCES)
  foreach(_ex ${ARGN})
    set(_alone ${_src})
    list(FILTER _alone INCLUDE REGEX "^(${CMAKE_CURRENT_SOURCE_DIR}/)?${_ex}")
    if(_alone)
      set_source_files_properties(${_alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Turns unity batches on for a library or tool with RS_UNITY; EXCLUDE names sources (regular expressions on
# the path below the calling folder) that are compiled on their own.
function(rs_unity_build name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  if(RS_UNITY)
    rs_batch_sources(${name} ${RS_UNITY_BATCH_SIZE} ${ARG_EXCLUDE})
  endif()
endfunction()

# One library per subsystem folder. Sources are picked up from the folder, so a new
# file needs no edit here; a folder's CMakeLists.txt adds only its dependencies. UNITY_EXCLUDE names
# sources kept out of unity batches (see rs_unity_build), NO_UNITY keeps the whole library out; OWN_PCH
# gives the library a precompiled header of its own (see rs_precompile_library_headers).
# Records what a body of code (a library, a tool's folder, the benchmarks) names and where its code is, for the
# check that it names every library of src/ it includes (CheckLibraryIncludes.cmake, run by the tests):
# its folder below the repository, the names it links and its subfolders that are not its code.
function(rs_record_uses name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  string(REPLACE ";" "," _names "${ARG_DEPS}")
  string(REPLACE ";" "," _excluded "${ARG_EXCLUDE}")
  set_property(GLOBAL APPEND PROPERTY RS_LIBRARY_USES "${name}|${folder}|${_names}|${_excluded}")
endfunction()

function(rs_library name)
  cmake_parse_arguments(ARG "NO_UNITY;OWN_PCH" "" "DEPS;EXCLUDE;EXTRA;UNITY_EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(_ex ${ARG_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_ex}/")
  endforeach()
  list(APPEND _src ${ARG_EXTRA})
  file(RELATIVE_PATH _folder ${RS_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  rs_record_uses(${name} ${_folder} DEPS ${ARG_DEPS} EXCLUDE ${ARG_EXCLUDE})
  if(_src)
    set(_rs_scope PUBLIC PARENT_SCOPE)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${RS_ROOT}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    if(ARG_OWN_PCH)
      rs_precompile_library_headers(${name} OWN)
    else()
      rs_precompile_library_headers(${name})
    endif()
    if(NOT ARG_NO_UNITY)
      rs_unity_build(${name} EXCLUDE ${ARG_UNITY_EXCLUDE})
    endif()
  else()
    set(_rs_scope INTERFACE PARENT_SCOPE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${RS_ROOT}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# A GoogleTest program runs as a few ctest tests, each one process running a shard of its cases (GoogleTest's
# own sharding), so a sanitizer process starts a few times per program rather than once per case. Each
# shard's output names every case it runs ("[ RUN      ] Suite.Case", and "[  FAILED  ] Suite.Case" in the
# summary at its end); its results are also written as JUnit XML under test-results/ in the build folder.
# One case runs alone with e.g. `build-asan/tests/hnap/test_hnap --gtest_filter='Suite.Case'`.
set(RS_TEST_SHARDS 4 CACHE STRING "Processes each test program is split into")
# A program whose cases wait long on other processes may ask for more shards (SHARDS n), so no one shard
# runs into the time-out on a loaded machine.
function(rs_add_test_shards name)
  set(_shards ${RS_TEST_SHARDS})
  if(ARGC GREATER 1)
    set(_shards ${ARGV1})
  endif()
  set(_results ${PROJECT_BINARY_DIR}/test-results)
  math(EXPR _last "${_shards} - 1")
  foreach(_shard RANGE ${_last})
    add_test(NAME ${name}/${_shard} COMMAND ${name} --gtest_brief=0 --gtest_output=xml:${_results}/${name}-${_shard}.xml)
    set_tests_properties(${name}/${_shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "RS_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_shard}")
  endforeach()
endfunction()

# GoogleTest's headers and the standard headers tests use most, compiled once for all test programs: with clang
# this takes about two fifths off each test file's compile time. gcc's precompiled headers are large and
# gain less, so the default follows the compiler. The header is built by one object library of its own
# (rs_test_headers) and reused by every program: its flags are the programs' own (global options, -fPIE,
# the same GoogleTest include folders); a program's further definitions and include folders are added
# on top of it, which clang allows.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_pch_default ON)
else()
  set(_pch_default OFF)
endif()
option(RS_TEST_PCH "Precompile the headers every test program uses" ${_pch_default})
function(rs_precompile_test_headers name)
  if(NOT RS_TEST_PCH)
    return()
  endif()
  if(NOT TARGET rs_test_headers)
    set(_source ${PROJECT_BINARY_DIR}/generated/rs_test_headers.cpp)
    file(CONFIGURE OUTPUT ${_source} CONTENT "// Holds the test programs' shared precompiled header.\n")
    add_library(rs_test_headers OBJECT ${_source})
    # An object library is compiled -fPIC, a program -fPIE: the header must be built as the programs are.
    # GTK's flags bring -pthread to the programs that use it; every test program and the header get it.
    set_target_properties(rs_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(rs_test_headers PRIVATE -fPIE -pthread)
    target_link_libraries(rs_test_headers PRIVATE GTest::gtest GTest::gmock)
    target_compile_definitions(rs_test_headers PRIVATE RS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                       RS_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_precompile_headers(rs_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h> <chrono> <filesystem>
                              <functional> <map> <memory> <optional> <string> <thread> <vector>)
  endif()
  target_compile_options(${name} PRIVATE -pthread)
  target_precompile_headers(${name} REUSE_FROM rs_test_headers)
endfunction()

# A test program's files are compiled in batches of RS_TEST_UNITY_BATCH, each batch one translation unit
# (CMake's unity build): the headers a program's files share are then parsed once per batch, not once per
# file. Names at file scope (anonymous namespaces, static functions, using-directives) must therefore be
# unique across a program's files. NO_UNITY lists folders of the program (relative to it) whose files are
# still compiled one by one, or single files (names ending in .cpp); "." keeps the whole program out of batches.
# Off by default with RS_UNITY, so the default tree compiles every test file on its own as well.
option(RS_TEST_UNITY "Compile each test program's files in batches" ${RS_UNITY})
set(RS_TEST_UNITY_BATCH 16 CACHE STRING "Test files compiled together as one unit")
function(rs_test_unity name)
  cmake_parse_arguments(ARG "" "" "NO_UNITY" ${ARGN})
  if(NOT RS_TEST_UNITY OR "." IN_LIST ARG_NO_UNITY)
    return()
  endif()
  set(_alone)
  foreach(_item ${ARG_NO_UNITY})
    if(_item MATCHES "\\.cpp$")
      string(REPLACE "." "\\." _item "${_item}")
      list(APPEND _alone "${_item}$")
    else()
      list(APPEND _alone "${_item}/")
    endif()
  endforeach()
  rs_batch_sources(${name} ${RS_TEST_UNITY_BATCH} ${_alone})
endfunction()

# One GoogleTest program per test folder: every *.cpp in the folder and in its subfolders, except a
# subfolder with a CMakeLists.txt of its own (another program). DEPS names what the tests use, the
# test support libraries (tests/support) included, so a program links only that; SHARDS n splits it into more
# processes than the default; NO_UNITY names subfolders or files left out of the unity batches (rs_test_unity).
function(rs_test_program name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS;NO_UNITY" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_program ${_programs})
    get_filename_component(_folder ${_program} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_folder}/")
  endforeach()
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${RS_ROOT}/tests ${RS_ROOT}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE RS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  rs_precompile_test_headers(${name})
  rs_test_unity(${name} NO_UNITY ${ARG_NO_UNITY})
  if(ARG_SHARDS)
    rs_add_test_shards(${name} ${ARG_SHARDS})
  else()
    rs_add_test_shards(${name})
  endif()
endfunction()
