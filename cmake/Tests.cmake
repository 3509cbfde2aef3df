# Every folder below tests/ that holds .cpp files becomes one GoogleTest binary, test_<folder>.
# A folder may add a tests.cmake of its own for end-to-end runs; it sees TALIVEN_TEST_DIR.
find_package(GTest REQUIRED)
include(GoogleTest)

# A whole run of the engine binary also loads the desktop's video and audio drivers, which keep
# memory until exit in modules unloaded before the leak check; the engine's own leaks are checked
# by the unit tests, so the binary's runs skip that check.
set(ENGINE_RUN_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# tests/support/ holds what every test binary shares.
file(GLOB TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*)
file(GLOB TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
foreach(dir ${TEST_DIRS})
  if(NOT IS_DIRECTORY ${dir} OR dir STREQUAL "${PROJECT_SOURCE_DIR}/tests/support")
    continue()
  endif()
  get_filename_component(name ${dir} NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_executable(test_${name} ${sources} ${TEST_SUPPORT})
    target_link_libraries(test_${name} PRIVATE taliven_engine GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(test_${name} PRIVATE
      TALIVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TALIVEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
  endif()
  if(EXISTS ${dir}/tests.cmake)
    set(TALIVEN_TEST_DIR ${dir})
    include(${dir}/tests.cmake)
  endif()
endforeach()
