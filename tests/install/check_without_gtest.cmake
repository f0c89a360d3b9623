# Configures the project in a scratch build directory as if GoogleTest were not installed and
# checks that this succeeds with the tool's targets and without the test suite, so that
# `make demo` and `make install` work on a machine without GoogleTest.
# usage: cmake -DSOURCE_DIR=... -DBUILD_DIR=... -P check_without_gtest.cmake
file(REMOVE_RECURSE "${BUILD_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed (${status}):\n${out}\n${err}")
endif()
if(NOT out MATCHES "GoogleTest not found")
  message(FATAL_ERROR "no word that the test suite is left out:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target help
                RESULT_VARIABLE status OUTPUT_VARIABLE targets)
if(NOT targets MATCHES "tides_coastdata" OR targets MATCHES "tides_tests")
  message(FATAL_ERROR "targets without GoogleTest:\n${targets}")
endif()
file(REMOVE_RECURSE "${BUILD_DIR}")
