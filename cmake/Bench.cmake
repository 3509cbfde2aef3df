# bench/*.cpp form one Google Benchmark binary, built by `make bench` only.
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
if(BENCH_SOURCES)
  find_package(benchmark REQUIRED)
  pkg_check_modules(BENCH_PEERS IMPORTED_TARGET pixman-1)
  add_executable(taliven_bench EXCLUDE_FROM_ALL ${BENCH_SOURCES})
  target_link_libraries(taliven_bench PRIVATE taliven_engine benchmark::benchmark benchmark::benchmark_main)
  if(BENCH_PEERS_FOUND)
    target_link_libraries(taliven_bench PRIVATE PkgConfig::BENCH_PEERS)
    target_compile_definitions(taliven_bench PRIVATE TALIVEN_HAVE_PIXMAN=1)
  endif()
  target_compile_definitions(taliven_bench PRIVATE TALIVEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The whole-process benchmark (bench/process) preloads this into the engines it compares.
add_library(taliven_present_probe MODULE EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/process/PresentProbe.c)
target_link_libraries(taliven_present_probe PRIVATE ${CMAKE_DL_LIBS})
