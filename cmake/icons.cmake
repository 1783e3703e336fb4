# The default window icon is compiled in as raw pixels: the build decodes the checked-in 32 px
# bundle icon (made by scripts/make-icons) into a source of client_lib.
find_package(PNG REQUIRED)

# Runs on the build machine while building, like the other generators in hostkit/tools.
add_executable(icon_bitmap ${CMAKE_SOURCE_DIR}/hostkit/tools/icon_bitmap.cpp)
target_link_libraries(icon_bitmap PRIVATE PNG::PNG)

set(QUORVANE_WINDOW_ICON_PNG ${CMAKE_SOURCE_DIR}/client/icons/32x32.png)
set(QUORVANE_WINDOW_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/default_window_icon.cpp)
add_custom_command(
  OUTPUT ${QUORVANE_WINDOW_ICON_SOURCE}
  COMMAND icon_bitmap ${QUORVANE_WINDOW_ICON_PNG} ${QUORVANE_WINDOW_ICON_SOURCE}
          default_window_icon.hpp quorvane::DEFAULT_WINDOW_ICON_RGBA
  DEPENDS icon_bitmap ${QUORVANE_WINDOW_ICON_PNG}
  COMMENT "Decoding the default window icon"
  VERBATIM)
# client_lib lives in another directory, which sees the file but not the rule that makes it.
add_custom_target(default_window_icon DEPENDS ${QUORVANE_WINDOW_ICON_SOURCE})
target_sources(client_lib PRIVATE ${QUORVANE_WINDOW_ICON_SOURCE})
add_dependencies(client_lib default_window_icon)

# Its own test program: it decodes the PNG again with libpng, which unit_tests does not link
# (and unit_tests is defined only after this file).
if(QUORVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(default_window_icon_test
    ${CMAKE_SOURCE_DIR}/tests/resources/default_window_icon_test.cpp)
  target_compile_definitions(default_window_icon_test PRIVATE
    QUORVANE_WINDOW_ICON_PNG="${QUORVANE_WINDOW_ICON_PNG}")
  target_link_libraries(default_window_icon_test PRIVATE
    client_lib PNG::PNG GTest::gtest GTest::gtest_main)
  gtest_discover_tests(default_window_icon_test PROPERTIES LABELS unit)
endif()
