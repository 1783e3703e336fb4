# Builds one program (TARGET: hostkit_probe or quorvane) in the end-to-end build tree, where
# QUORVANE_HOST is the local game host on loopback and the web engine trusts that host's
# certificate, which is made here on first use (a test-only key that never leaves the build
# tree).
#   cmake -DSOURCE_DIR=… -DBUILD_DIR=… -DPORT=… -DTARGET=… [-DGENERATOR=…] [-DWERROR=…]
#         [-DBUILD_TYPE=…] -P build.cmake
# BUILD_TYPE defaults to None: no optimisation and no debug information, the quickest build,
# with assertions on. The end-to-end benchmark builds its own tree optimised.
set(certificate_dir ${BUILD_DIR}/certificate)
set(certificate ${certificate_dir}/localhost.pem)
set(key ${certificate_dir}/localhost-key.pem)

if(NOT EXISTS ${certificate} OR NOT EXISTS ${key})
  file(MAKE_DIRECTORY ${certificate_dir})
  execute_process(
    COMMAND openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 365
      -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1
      -keyout ${key} -out ${certificate}
    RESULT_VARIABLE made ERROR_VARIABLE openssl_output)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "openssl could not make the test certificate: ${openssl_output}")
  endif()
endif()

if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
if(NOT WERROR)
  set(WERROR OFF)
endif()
if(NOT BUILD_TYPE)
  set(BUILD_TYPE None)
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DQUORVANE_WERROR=${WERROR} -DQUORVANE_TESTS=OFF
    -DHOSTKIT_BACKEND=gtk -DQUORVANE_HOST=localhost:${PORT}
    -DQUORVANE_TEST_CERTIFICATE=${certificate}
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the end-to-end build failed")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building ${TARGET} for the end-to-end tests failed")
endif()
