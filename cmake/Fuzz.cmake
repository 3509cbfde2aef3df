# fuzz/<name>.cpp defines LLVMFuzzerTestOneInput. With TALIVEN_FUZZ (clang) each becomes a libFuzzer
# binary; otherwise each is linked with a driver that runs its seed corpus once, as a ctest.
# Seeds are written by fuzz/<name>.seeds.py (argument: the output folder) when that script exists.
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
find_package(Python3 COMPONENTS Interpreter)
foreach(src ${FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  set(corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
  set(seeder ${PROJECT_SOURCE_DIR}/fuzz/${name}.seeds.py)
  if(EXISTS ${seeder})
    add_custom_command(OUTPUT ${corpus}/.stamp
      COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus}
      COMMAND ${Python3_EXECUTABLE} ${seeder} ${corpus}
      COMMAND ${CMAKE_COMMAND} -E touch ${corpus}/.stamp
      DEPENDS ${seeder} VERBATIM)
  else()
    add_custom_command(OUTPUT ${corpus}/.stamp
      COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus}
      COMMAND ${CMAKE_COMMAND} -E touch ${corpus}/.stamp VERBATIM)
  endif()
  add_custom_target(seeds_${name} ALL DEPENDS ${corpus}/.stamp)
  if(TALIVEN_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${src} ${PROJECT_SOURCE_DIR}/fuzz/support/RunCorpus.cpp)
    add_test(NAME fuzz_seeds_${name} COMMAND fuzz_${name} ${corpus})
  endif()
  target_link_libraries(fuzz_${name} PRIVATE taliven_engine)
  add_dependencies(fuzz_${name} seeds_${name})
endforeach()
