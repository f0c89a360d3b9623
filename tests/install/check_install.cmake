# Installs the build into a scratch prefix and checks what lands there: the tool, tides_predict and
# tides_datums in bin/ and their manual pages in share/man/man1/, and nothing else (no library, no test, no
# reference build).
# usage: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected "bin/tides_coastdata;bin/tides_datums;bin/tides_predict;share/man/man1/tides_coastdata.1;share/man/man1/tides_datums.1;share/man/man1/tides_predict.1")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected:  ${expected}")
endif()
execute_process(COMMAND "${PREFIX}/bin/tides_coastdata" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^tides_coastdata [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "installed tool answers --version with status ${status}: ${version}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
