# The benchmark's test: builds its programs in the end-to-end tree and runs it once with
# small counts. It passes when the run ends well and prints its table; the figures of so
# short a run mean nothing and are not checked.
#   cmake -DSOURCE_DIR=… -DBUILD_DIR=… -DPORT=… [-DGENERATOR=…] [-DWERROR=…] -P smoke.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DPORT=${PORT}
    -DTARGET=bench_e2e_programs -DGENERATOR=${GENERATOR} -DWERROR=${WERROR}
    -P ${SOURCE_DIR}/tests/e2e/build.cmake
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the benchmark's programs failed")
endif()

execute_process(
  COMMAND /usr/bin/python3 ${SOURCE_DIR}/bench/e2e/run.py --client-build ${BUILD_DIR}
    --port ${PORT} --rounds 1 --calls 50 --idle-seconds 1
  RESULT_VARIABLE ran OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the benchmark did not run through")
endif()
if(NOT output MATCHES "\nfigure +min +median +max")
  message(FATAL_ERROR "the benchmark printed no table")
endif()
