# Read by cpack when it runs. Every file in the package gets the time of the commit it is built
# from, so that two builds of one commit give the same bytes wherever and whenever they run. A
# SOURCE_DATE_EPOCH already set (by a distribution's build) is kept; a source tree that is not a
# git checkout of its own keeps the files' own times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(NDR_GIT git)
  if(NDR_GIT)
    execute_process(COMMAND ${NDR_GIT} -C ${CPACK_NDR_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE status ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${CPACK_NDR_SOURCE_DIR}" source)
      if(top STREQUAL source)
        execute_process(COMMAND ${NDR_GIT} -C ${CPACK_NDR_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE epoch RESULT_VARIABLE status ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
          set(ENV{SOURCE_DATE_EPOCH} ${epoch})
        endif()
      endif()
    endif()
  endif()
endif()
