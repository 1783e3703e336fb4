# The libFuzzer targets of fuzz/ need clang and sanitizer flags, so this build never compiles
# them: scripts/fuzz builds them in a clang tree of their own. Here they become tests (label
# "fuzz"): one builds that tree, then each target runs for a short fixed time.
if(QUORVANE_TESTS)
  set(fuzz_build_dir ${CMAKE_BINARY_DIR}/fuzz)
  set(fuzz_script ${CMAKE_SOURCE_DIR}/scripts/fuzz)
  add_test(NAME fuzz.build COMMAND ${fuzz_script} --build-only --build-dir ${fuzz_build_dir})
  set_tests_properties(fuzz.build PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_targets TIMEOUT 900)

  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source IN LISTS fuzz_sources)
    get_filename_component(target ${source} NAME_WE)
    add_test(NAME fuzz.${target}
      COMMAND ${fuzz_script} --run-only --build-dir ${fuzz_build_dir} --seconds 20 ${target})
    set_tests_properties(fuzz.${target} PROPERTIES
      LABELS fuzz FIXTURES_REQUIRED fuzz_targets TIMEOUT 120)
  endforeach()
endif()
