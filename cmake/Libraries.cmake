# The repository's root, also when a project of its own (the fuzz target's) includes this file.
get_filename_component(RS_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The standard headers most sources include, compiled once per library. ./test turns it on for its clang tree,
# where it takes a third or more off a source's compile time; C sources are left alone.
option(RS_PCH "Precompile the common standard headers of each library" OFF)
function(rs_precompile_library_headers name)
  if(RS_PCH)
    set(_headers)
    foreach(_h algorithm chrono cstdint cstring filesystem fstream functional map memory mutex optional sstream string
               string_view vector)
      list(APPEND _headers "$<$<COMPILE_LANGUAGE:CXX>:<${_h}>>")
    endforeach()
    target_precompile_headers(${name} PRIVATE ${_headers})
  endif()
endfunction()

# One library per subsystem folder. Sources are picked up from the folder, so a new
# file needs no edit here; a folder's CMakeLists.txt adds only its dependencies.
function(rs_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;EXTRA" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(_ex ${ARG_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_ex}/")
  endforeach()
  list(APPEND _src ${ARG_EXTRA})
  if(_src)
    set(_rs_scope PUBLIC PARENT_SCOPE)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${RS_ROOT}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    rs_precompile_library_headers(${name})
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

# GoogleTest's headers and the standard headers tests use most, compiled once per test program: with clang
# this takes about two fifths off each test file's compile time. gcc's precompiled headers are large and
# gain less, so the default follows the compiler.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_pch_default ON)
else()
  set(_pch_default OFF)
endif()
option(RS_TEST_PCH "Precompile the headers every test program uses" ${_pch_default})
function(rs_precompile_test_headers name)
  if(RS_TEST_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <chrono> <filesystem> <functional>
                              <map> <memory> <optional> <string> <thread> <vector>)
  endif()
endfunction()

# One GoogleTest program per test folder: every *.cpp in the folder and in its subfolders, except a
# subfolder with a CMakeLists.txt of its own (another program). DEPS names what the tests use, the
# test support libraries (tests/support) included, so a program links only that; SHARDS n splits it into more
# processes than the default.
function(rs_test_program name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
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
  if(ARG_SHARDS)
    rs_add_test_shards(${name} ${ARG_SHARDS})
  else()
    rs_add_test_shards(${name})
  endif()
endfunction()
