# The resources of the Windows executable: its icon, version block and manifest. No Windows
# program is linked on this machine, but the resource script is compiled with the MinGW resource
# compiler on every build, and a test reads the result back.
set(QUORVANE_PRODUCT_NAME "Quorvane")
set(QUORVANE_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/client/windows)
set(QUORVANE_WINDOWS_RC ${CMAKE_BINARY_DIR}/generated/windows/quorvane.rc)
set(QUORVANE_WINDOWS_RES ${CMAKE_BINARY_DIR}/generated/windows/quorvane.res)
configure_file(${QUORVANE_WINDOWS_DIR}/quorvane.rc.in ${QUORVANE_WINDOWS_RC} @ONLY)

find_program(QUORVANE_WINDRES x86_64-w64-mingw32-windres)
if(NOT QUORVANE_WINDRES)
  # A missing compiler must not pass unnoticed: the build goes on, the test of the resources fails.
  message(WARNING "x86_64-w64-mingw32-windres not found (scripts/setup installs it); "
                  "the Windows resources are not built and their test fails")
  if(QUORVANE_TESTS)
    add_test(NAME WindowsResources.CompilerIsInstalled
             COMMAND ${CMAKE_COMMAND} -E echo "x86_64-w64-mingw32-windres not found: run scripts/setup")
    set_tests_properties(WindowsResources.CompilerIsInstalled PROPERTIES WILL_FAIL TRUE LABELS unit)
  endif()
  return()
endif()

# The file names in the script are relative to its folder. The MinGW compiler would preprocess
# with a MinGW gcc, which is not installed; the host compiler does the same for a resource script.
add_custom_command(
  OUTPUT ${QUORVANE_WINDOWS_RES}
  COMMAND ${QUORVANE_WINDRES}
          --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc
          --preprocessor-arg=-DRC_INVOKED
          --input=${QUORVANE_WINDOWS_RC} --input-format=rc
          --output=${QUORVANE_WINDOWS_RES} --output-format=res
  WORKING_DIRECTORY ${QUORVANE_WINDOWS_DIR}
  DEPENDS ${QUORVANE_WINDOWS_RC} ${QUORVANE_WINDOWS_DIR}/quorvane.manifest
          ${CMAKE_SOURCE_DIR}/client/icons/icon.ico
  COMMENT "Compiling the Windows resources"
  VERBATIM)
add_custom_target(windows_resources ALL DEPENDS ${QUORVANE_WINDOWS_RES})

if(QUORVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(windows_resources_test
    ${CMAKE_SOURCE_DIR}/tests/resources/windows_resources_test.cpp)
  target_compile_definitions(windows_resources_test PRIVATE
    QUORVANE_WINDOWS_RES="${QUORVANE_WINDOWS_RES}"
    QUORVANE_ICONS_DIR="${CMAKE_SOURCE_DIR}/client/icons")
  target_link_libraries(windows_resources_test PRIVATE GTest::gtest GTest::gtest_main)
  add_dependencies(windows_resources_test windows_resources)
  gtest_discover_tests(windows_resources_test PROPERTIES LABELS unit)
endif()
