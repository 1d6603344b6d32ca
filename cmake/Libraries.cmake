# The repository's root, also when a project of its own (the fuzz target's) includes this file.
get_filename_component(RS_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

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
  else()
    set(_rs_scope INTERFACE PARENT_SCOPE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${RS_ROOT}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# One GoogleTest program per test folder; every *.cpp in the folder is part of it.
function(rs_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE RS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "RS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
