# End-to-end tests (label e2e): the real program, and a probe of the desktop backend, on a
# virtual X display against a local HTTPS game host. They run a second build of the client,
# made for that host and its certificate (tests/e2e/build_client.cmake).
set(QUORVANE_E2E_PORT 47813 CACHE STRING "Loopback port of the local game host in end-to-end tests")

if(HOSTKIT_BACKEND STREQUAL "gtk")
  add_executable(hostkit_probe EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/e2e/probe/probe.cpp)
  target_link_libraries(hostkit_probe PRIVATE hostkit_gtk)
endif()

if(QUORVANE_TESTS)
  set(e2e_client_dir ${CMAKE_BINARY_DIR}/e2e-client)
  add_test(NAME e2e.client_build
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${e2e_client_dir}
      -DPORT=${QUORVANE_E2E_PORT} -DGENERATOR=${CMAKE_GENERATOR}
      -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DWERROR=${QUORVANE_WERROR}
      -P ${CMAKE_SOURCE_DIR}/tests/e2e/build_client.cmake)
  set_tests_properties(e2e.client_build PROPERTIES
    FIXTURES_SETUP e2e_client LABELS e2e TIMEOUT 1200)

  # One test per module, so that each reports on its own; they share the host's fixed port.
  file(GLOB e2e_modules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
  foreach(module IN LISTS e2e_modules)
    get_filename_component(name ${module} NAME_WE)
    add_test(NAME e2e.${name}
      COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/run.py
        --client-build ${e2e_client_dir} --port ${QUORVANE_E2E_PORT} ${name})
    set_tests_properties(e2e.${name} PROPERTIES
      FIXTURES_REQUIRED e2e_client RESOURCE_LOCK quorvane_e2e_host LABELS e2e TIMEOUT 600)
  endforeach()
endif()
