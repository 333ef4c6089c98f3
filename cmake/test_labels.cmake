# Run by ctest after the discovery of the GoogleTest program's tests: gives each of them the name
# of the folder that holds its source file as a label (ctest -L nodes). The program's own list
# (--gtest_list_tests --gtest_output=json) names the files; it is read again, and the labels
# rewritten, whenever the program is newer than they are.
#
# Set by the includer: NDR_TEST_EXECUTABLE, NDR_TEST_EMULATOR (Wine for the Windows build, or
# empty), NDR_TEST_LIST (the variable the discovery filled with the test names), NDR_SOURCE_DIR,
# NDR_LABELS_FILE.
if(NOT EXISTS "${NDR_TEST_EXECUTABLE}")
  return()
endif()
if(NOT EXISTS "${NDR_LABELS_FILE}" OR "${NDR_TEST_EXECUTABLE}" IS_NEWER_THAN "${NDR_LABELS_FILE}")
  get_filename_component(work_dir "${NDR_LABELS_FILE}" DIRECTORY)
  # A relative name: under Wine a Linux path is not a Windows path.
  set(json_name ndr_test_list.json)
  file(REMOVE "${work_dir}/${json_name}")
  execute_process(COMMAND ${NDR_TEST_EMULATOR} "${NDR_TEST_EXECUTABLE}" --gtest_list_tests
                          --gtest_output=json:${json_name}
                  WORKING_DIRECTORY "${work_dir}" OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
  if(NOT EXISTS "${work_dir}/${json_name}")
    message(WARNING "${NDR_TEST_EXECUTABLE} gave no list of its tests: they have no folder labels")
    return()
  endif()
  file(READ "${work_dir}/${json_name}" json)

  # A suite's folder is that of its tests' file; suites are named as in ctest's test names.
  string(JSON suite_count LENGTH "${json}" testsuites)
  math(EXPR last_suite "${suite_count} - 1")
  foreach(s RANGE ${last_suite})
    string(JSON suite GET "${json}" testsuites ${s} name)
    string(JSON file GET "${json}" testsuites ${s} testsuite 0 file)
    file(TO_CMAKE_PATH "${file}" file)
    string(REGEX REPLACE "^(${NDR_SOURCE_DIR}|\\.)/" "" relative "${file}")
    string(REGEX REPLACE "/.*" "" folder "${relative}")
    string(REGEX REPLACE "^DISABLED_" "" suite "${suite}")
    set("folder_of_${suite}" "${folder}")
  endforeach()

  set(commands "")
  foreach(test IN LISTS ${NDR_TEST_LIST})
    string(REGEX MATCH "^[^.]*" suite "${test}")
    if(DEFINED "folder_of_${suite}")
      string(APPEND commands
             "set_tests_properties([==[${test}]==] PROPERTIES LABELS ${folder_of_${suite}})\n")
    endif()
  endforeach()
  file(WRITE "${NDR_LABELS_FILE}" "${commands}")
endif()
include("${NDR_LABELS_FILE}")
