include(${CMAKE_CURRENT_LIST_DIR}/LayeringReport.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WebExtension.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PACEvaluator.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestProgram.cmake)

# One static library per source folder; every .cpp of the folder and of its
# internal/ folder (not of other subfolders) belongs to it, so adding a file
# needs no edit here. DEPS are what the library's public headers stand on
# (passed on to whoever links it); PRIVATE_DEPS are what only its own
# sources use.
function(folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY QUORLIN_LIBRARIES ${name})
endfunction()

# One test executable per test folder, every .cpp in it, registered with
# CTest as one process or a few (SHARDS, TIMEOUT: see TestProgram.cmake).
function(folder_tests name)
  cmake_parse_arguments(ARG "" "SHARDS;TIMEOUT" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM test_support)
  # Web views load in WebKit's own process, which the program's connection
  # guard does not reach: programs with web views carry the web one too.
  quorlin_link_closure(${name} closure)
  if(platform_web IN_LIST closure)
    target_link_libraries(${name} PRIVATE web_test_support)
    quorlin_place_web_extension(${name})
  endif()
  # Requests run proxy scripts in the evaluator beside the program.
  if(platform_net IN_LIST closure)
    quorlin_place_pac_evaluator(${name})
  endif()
  quorlin_add_test_program(${name} SOURCES ${sources} SHARDS "${ARG_SHARDS}" TIMEOUT "${ARG_TIMEOUT}"
                           LABELS ${ARG_LABELS})
endfunction()
