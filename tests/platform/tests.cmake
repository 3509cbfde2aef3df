# Two native plug-in libraries for the plug-in tests: one complete, one without its "Delete" export.
set(TALIVEN_TEST_PLUGIN_DIR ${PROJECT_BINARY_DIR}/testplugins)
add_library(taliven_test_plugin MODULE ${TALIVEN_TEST_DIR}/plugin/TestPlugin.c)
add_library(taliven_test_plugin_nodelete MODULE ${TALIVEN_TEST_DIR}/plugin/TestPlugin.c)
target_compile_definitions(taliven_test_plugin_nodelete PRIVATE TEST_PLUGIN_NO_DELETE)
set_target_properties(taliven_test_plugin taliven_test_plugin_nodelete PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TALIVEN_TEST_PLUGIN_DIR})
set_target_properties(taliven_test_plugin PROPERTIES OUTPUT_NAME "plugin")
set_target_properties(taliven_test_plugin_nodelete PROPERTIES OUTPUT_NAME "nodelete")
foreach(test_target test_platform test_app)
  if(TARGET ${test_target})
    add_dependencies(${test_target} taliven_test_plugin taliven_test_plugin_nodelete)
    target_compile_definitions(${test_target} PRIVATE TALIVEN_TEST_PLUGIN_DIR="${TALIVEN_TEST_PLUGIN_DIR}")
  endif()
endforeach()
# ICU's East Asian width data, the reference of the vertical faces' character classes, and
# HarfBuzz's own shaping, the reference of their vertical forms.
pkg_check_modules(TEST_ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(TEST_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE PkgConfig::TEST_ICU PkgConfig::TEST_HARFBUZZ)
endif()
