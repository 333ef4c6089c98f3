# Installation and packages: `cmake --install` puts the program and its documents in place;
# `cpack` in the build folder makes a Debian package (Linux) or a .zip (the Windows build).

set(NDR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(NDR_PACKAGE_FILES_DIR ${CMAKE_BINARY_DIR}/package-files)

# gzip -n leaves out the name and time stamp, so the same page always gives the same bytes.
function(ndr_gzip_file source output)
  get_filename_component(name ${output} NAME)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                     COMMAND ${NDR_GZIP} -9nf ${plain}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
endfunction()

# Text for Windows readers: the same file with CR LF line ends.
function(ndr_crlf_file source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output}
                             -P ${NDR_PACKAGING_DIR}/crlf.cmake
                     DEPENDS ${source} ${NDR_PACKAGING_DIR}/crlf.cmake
                     VERBATIM)
endfunction()

if(WIN32)
  # One folder for the user to unpack anywhere: the program and its documents side by side.
  install(TARGETS ndr-0003 RUNTIME DESTINATION .)
  ndr_crlf_file(${CMAKE_SOURCE_DIR}/README.md ${NDR_PACKAGE_FILES_DIR}/README.TXT)
  ndr_crlf_file(${CMAKE_SOURCE_DIR}/LICENSE ${NDR_PACKAGE_FILES_DIR}/COPYRIGHT.TXT)
  add_custom_target(ndr_package_files ALL
                    DEPENDS ${NDR_PACKAGE_FILES_DIR}/README.TXT
                            ${NDR_PACKAGE_FILES_DIR}/COPYRIGHT.TXT)
  install(FILES ${NDR_PACKAGE_FILES_DIR}/README.TXT ${NDR_PACKAGE_FILES_DIR}/COPYRIGHT.TXT
          DESTINATION .)
else()
  find_program(NDR_GZIP gzip REQUIRED)
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(TARGETS ndr-0003 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  ndr_gzip_file(${CMAKE_SOURCE_DIR}/docs/ndr-0003.1 ${NDR_PACKAGE_FILES_DIR}/ndr-0003.1.gz)
  ndr_gzip_file(${NDR_PACKAGING_DIR}/changelog ${NDR_PACKAGE_FILES_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${NDR_PACKAGE_FILES_DIR}/copyright
                     COMMAND ${CMAKE_COMMAND} -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
                             -DTEMPLATE=${NDR_PACKAGING_DIR}/copyright.in
                             -DOUTPUT=${NDR_PACKAGE_FILES_DIR}/copyright
                             -P ${NDR_PACKAGING_DIR}/copyright.cmake
                     DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${NDR_PACKAGING_DIR}/copyright.in
                             ${NDR_PACKAGING_DIR}/copyright.cmake
                     VERBATIM)
  add_custom_target(ndr_package_files ALL
                    DEPENDS ${NDR_PACKAGE_FILES_DIR}/ndr-0003.1.gz
                            ${NDR_PACKAGE_FILES_DIR}/changelog.gz ${NDR_PACKAGE_FILES_DIR}/copyright)
  install(FILES ${NDR_PACKAGE_FILES_DIR}/ndr-0003.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${NDR_PACKAGE_FILES_DIR}/copyright
                ${NDR_PACKAGE_FILES_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(NDR_PROGRAM_IS_STATIC)
    install(FILES ${NDR_PACKAGING_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ndr-0003)
  endif()
endif()

# `cmake --install` copies these files too, so a build of the program alone makes them.
add_dependencies(ndr-0003 ndr_package_files)

# The changelog's newest entry names the version being packaged.
file(STRINGS ${NDR_PACKAGING_DIR}/changelog NDR_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT NDR_CHANGELOG_HEAD MATCHES "^ndr-0003 \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not begin with version ${PROJECT_VERSION}: "
                  "add an entry for it before making packages")
endif()

set(CPACK_PACKAGE_NAME ndr-0003)
set(CPACK_PACKAGE_VENDOR "the ndr-0003 authors")
set(CPACK_PACKAGE_CONTACT "the ndr-0003 authors <maintainers@users.noreply.c-seed-3f8d0596.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "postal mailing list of one net of a FidoNet-style nodelist package")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${NDR_PACKAGING_DIR}/description)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# File times from the commit: the same commit gives the same package bytes.
set(CPACK_PROJECT_CONFIG_FILE ${NDR_PACKAGING_DIR}/cpack_project.cmake)
set(CPACK_NDR_COMMIT_TIME_FILE ${NDR_GENERATED_DIR}/commit_time)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # A static program needs nothing; a dynamic one gets its libraries from dpkg-shlibdeps.
  if(NOT NDR_PROGRAM_IS_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)
