# Renders the manual page as man(1) would and fails on any warning groff gives with every
# warning category on (-ww), on any output to standard error at all, on a missing section, or
# on a page whose header names another version than the build's.
# usage: cmake -DGROFF=... -DPAGE=... -DVERSION=... -P check_manual.cmake
execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww "${PAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff status ${status}:\n${warnings}")
endif()
# Headings come out bold, as overstruck characters or as terminal escape sequences.
string(ASCII 8 backspace)
string(ASCII 27 escape)
string(REGEX REPLACE "[^\n]${backspace}" "" rendered "${rendered}")
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" rendered "${rendered}")
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES)
  string(FIND "${rendered}" "\n${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the rendered page has no section ${section}")
  endif()
endforeach()
file(STRINGS "${PAGE}" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"tides_coastdata ${VERSION}\"")
  message(FATAL_ERROR "the page's header \"${title}\" does not name version ${VERSION}")
endif()
