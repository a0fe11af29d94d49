# fx2_add_gtest(<target> SOURCES <file>...
#               [LIBRARIES <lib>...] [DEFINITIONS <NAME=value>...] [DEPENDS <target>...]
#               [TEST_PREFIX <prefix>] [TIMEOUT <seconds>])
#
# A GoogleTest program linked with the shared test support, its tests registered one by one with
# ctest. DEPENDS names what the tests run or read (programs, firmware images), so that building
# the test builds them too.
include(GoogleTest)

function(fx2_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;TIMEOUT" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "fx2_add_gtest(${target}): SOURCES is required; unknown: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} test_support GTest::gtest_main)
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  set(discover_options)
  if(arg_TEST_PREFIX)
    list(APPEND discover_options TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  if(arg_TIMEOUT)
    list(APPEND discover_options PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests starts wine, which takes seconds on a busy machine.
    list(APPEND discover_options DISCOVERY_TIMEOUT 120)
  endif()
  gtest_discover_tests(${target} ${discover_options})
endfunction()
