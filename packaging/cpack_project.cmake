# Read by cpack when it runs. Every file in the package gets the time of the commit that the
# build was made from (cmake/version.cmake notes it), so that two builds of one commit give the
# same bytes wherever and whenever they run. A SOURCE_DATE_EPOCH already set (by a distribution's
# build) is kept; a build outside a git checkout keeps the files' own times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "${CPACK_NDR_COMMIT_TIME_FILE}")
  file(STRINGS "${CPACK_NDR_COMMIT_TIME_FILE}" commit_time LIMIT_COUNT 1)
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  endif()
endif()
