# Writes OUTPUT, a header naming the build's version and, when SOURCE_DIR is the top of a git
# checkout, its revision. Run at every build; the header is rewritten only when it changes, so
# nothing is rebuilt for an unchanged revision. COMMIT_TIME_OUTPUT, when given, gets the
# revision's commit time in seconds since 1970 (empty outside a checkout): the packages' file
# times.
set(revision "")
set(commit_time "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE status ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # A source tree unpacked inside some other checkout must not take that checkout's revision.
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty
                              --abbrev=12
                      OUTPUT_VARIABLE revision RESULT_VARIABLE status ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0)
        set(revision "")
      endif()
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE commit_time RESULT_VARIABLE status ERROR_QUIET
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0)
        set(commit_time "")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT
"// Generated at build time by cmake/version.cmake.
#pragma once
#define NDR_VERSION \"${VERSION}\"
#define NDR_REVISION \"${revision}\"
")
if(COMMIT_TIME_OUTPUT)
  file(CONFIGURE OUTPUT ${COMMIT_TIME_OUTPUT} CONTENT "${commit_time}\n")
endif()
