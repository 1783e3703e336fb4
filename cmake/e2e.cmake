# End-to-end tests (label e2e): the real program, and a probe of the desktop backend, on a
# virtual X display against a local HTTPS game host, and the program on a Wayland compositor
# (weston's headless backend, with the driver module of tests/e2e/compositor). They run from
# a build tree of their own, made for that host and its certificate (tests/e2e/build.cmake).
# The port is compiled into the test build of the client. Each build tree takes its own, so
# that test runs of several trees on one machine do not meet.
string(MD5 e2e_tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${e2e_tree_hash}" 0 4 e2e_tree_hash)
math(EXPR e2e_default_port "30000 + 0x${e2e_tree_hash} % 20000")
set(QUORVANE_E2E_PORT ${e2e_default_port} CACHE STRING
  "Loopback port of the local game host in end-to-end tests")

if(HOSTKIT_BACKEND STREQUAL "gtk")
  add_executable(hostkit_probe EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/e2e/probe/probe.cpp)
  target_link_libraries(hostkit_probe PRIVATE hostkit_gtk)
endif()

if(QUORVANE_TESTS)
  set(e2e_build_dir ${CMAKE_BINARY_DIR}/e2e-client)
  # The backend's tests need only the probe; every other module needs the program, which
  # is tested on the real desktop when it is built for it (HOSTKIT_BACKEND gtk).
  set(e2e_programs hostkit_probe)
  if(HOSTKIT_BACKEND STREQUAL "gtk")
    list(APPEND e2e_programs quorvane)
  endif()
  # The probe first, then the client in the same tree.
  set(e2e_previous_fixture "")
  foreach(target IN LISTS e2e_programs)
    add_test(NAME e2e.build_${target}
      COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${e2e_build_dir} -DTARGET=${target}
        -DPORT=${QUORVANE_E2E_PORT} -DGENERATOR=${CMAKE_GENERATOR}
        -DWERROR=${QUORVANE_WERROR}
        -P ${CMAKE_SOURCE_DIR}/tests/e2e/build.cmake)
    set_tests_properties(e2e.build_${target} PROPERTIES
      FIXTURES_SETUP e2e_${target} FIXTURES_REQUIRED "${e2e_previous_fixture}"
      RESOURCE_LOCK quorvane_e2e_build LABELS e2e TIMEOUT 1200)
    set(e2e_previous_fixture e2e_${target})
  endforeach()

  if(HOSTKIT_BACKEND STREQUAL "gtk")
    pkg_check_modules(WESTON REQUIRED IMPORTED_TARGET libweston-10 libweston-desktop-10)
    add_library(weston_driver MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/compositor/driver.cpp)
    target_link_libraries(weston_driver PRIVATE PkgConfig::WESTON)
    set_target_properties(weston_driver PROPERTIES PREFIX "")
  endif()

  # One test per module, so that each reports on its own; they share the host's fixed port.
  file(GLOB e2e_modules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
  foreach(module IN LISTS e2e_modules)
    get_filename_component(name ${module} NAME_WE)
    # The backend's own modules drive the probe; the others drive the program.
    set(program quorvane)
    if(name STREQUAL "test_backend" OR name STREQUAL "test_bridge")
      set(program hostkit_probe)
    endif()
    if(NOT program IN_LIST e2e_programs)
      continue()
    endif()
    add_test(NAME e2e.${name}
      COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/run.py
        --client-build ${e2e_build_dir} --port ${QUORVANE_E2E_PORT} ${name})
    set_tests_properties(e2e.${name} PROPERTIES
      FIXTURES_REQUIRED e2e_${program} RESOURCE_LOCK quorvane_e2e_host LABELS e2e TIMEOUT 600)
  endforeach()

  # The Wayland modules drive the program on weston; they take the host's port as well.
  file(GLOB e2e_wayland_modules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/wayland/test_*.py)
  foreach(module IN LISTS e2e_wayland_modules)
    if(NOT quorvane IN_LIST e2e_programs)
      break()
    endif()
    get_filename_component(name ${module} NAME_WE)
    add_test(NAME e2e.wayland.${name}
      COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/run.py
        --client-build ${e2e_build_dir} --port ${QUORVANE_E2E_PORT}
        --weston-driver $<TARGET_FILE:weston_driver> wayland.${name})
    set_tests_properties(e2e.wayland.${name} PROPERTIES
      FIXTURES_REQUIRED e2e_quorvane RESOURCE_LOCK quorvane_e2e_host LABELS "e2e;wayland"
      TIMEOUT 600)
  endforeach()
endif()
