# The end-to-end benchmark (bench/e2e, run by scripts/bench): the bare-engine program it
# holds the client against, and the preload that times main() and the first page load of
# either. Built in a tree for the local game host (tests/e2e/build.cmake, target
# bench_e2e_programs). A test build adds one run with small counts (label bench) that shows
# the benchmark works; it times nothing and checks no figure.
if(NOT HOSTKIT_BACKEND STREQUAL "gtk")
  return()
endif()

pkg_check_modules(BENCH_ENGINE REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_executable(bench_baseline EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/baseline/baseline.cpp)
target_link_libraries(bench_baseline PRIVATE PkgConfig::BENCH_ENGINE)
add_library(bench_timing MODULE EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/timing/timing.cpp)
target_link_libraries(bench_timing PRIVATE ${CMAKE_DL_LIBS})
add_custom_target(bench_e2e_programs DEPENDS quorvane bench_baseline bench_timing)

if(QUORVANE_TESTS)
  add_test(NAME bench.e2e
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${e2e_build_dir} -DPORT=${QUORVANE_E2E_PORT}
      -DGENERATOR=${CMAKE_GENERATOR} -DWERROR=${QUORVANE_WERROR}
      -P ${CMAKE_SOURCE_DIR}/bench/e2e/smoke.cmake)
  # After the client's end-to-end build, in its tree, on the end-to-end host's port.
  set_tests_properties(bench.e2e PROPERTIES
    FIXTURES_REQUIRED e2e_quorvane RESOURCE_LOCK "quorvane_e2e_build;quorvane_e2e_host"
    LABELS bench TIMEOUT 1200)
endif()
