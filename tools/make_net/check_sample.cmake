# Generates the sample data directory, runs the report with RCF on it and compares the list.
# EMULATOR (Wine in the Windows cross build) runs both programs when set.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${EMULATOR} ${MAKE_NET} ${DESCRIPTION} ${WORK_DIR}/data RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make_net failed: ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env NODEDUES=${WORK_DIR}/data ${EMULATOR} ${PROGRAM} RCF
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE ran
                OUTPUT_VARIABLE output)
if(NOT ran EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "ndr-0003 RCF ended with ${ran}, output: ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${WORK_DIR}/data/NDR-0003.TXT
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${WORK_DIR}/data/NDR-0003.TXT differs from ${EXPECTED}")
endif()
