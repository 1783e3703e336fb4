# Google Benchmark programs of bench/, built with everything so they never rot, but no
# ctest test: timings are not pass or fail. scripts/bench builds them in Release and runs
# them.
find_package(benchmark REQUIRED)
file(GLOB QUORVANE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(benchmarks ${QUORVANE_BENCH_SOURCES})
target_link_libraries(benchmarks PRIVATE client_lib hostkit_headless benchmark::benchmark)
# The decoding benchmarks reach the bridge's wire format, which is private to hostkit.
target_include_directories(benchmarks PRIVATE ${CMAKE_SOURCE_DIR}/hostkit/src)
