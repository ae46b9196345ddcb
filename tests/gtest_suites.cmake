# Read by ctest (through kxsuite_add_tests in tests/CMakeLists.txt) for one test program: adds each
# of the program's test suites as a test of its own, which runs the suite's tests in one process.
# The program lists its suites once per build of it; the list is kept beside it.
#
# Set by the caller: KXSUITE_TEST_PROGRAM (the program), KXSUITE_SUITE_LIST (the kept list),
# KXSUITE_SUITE_PROPERTIES (the tests' properties).

if(NOT EXISTS "${KXSUITE_TEST_PROGRAM}")
  get_filename_component(program "${KXSUITE_TEST_PROGRAM}" NAME)
  add_test("${program}_NOT_BUILT" "${program}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${KXSUITE_SUITE_LIST}" OR "${KXSUITE_TEST_PROGRAM}" IS_NEWER_THAN "${KXSUITE_SUITE_LIST}")
  execute_process(COMMAND "${KXSUITE_TEST_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    # A program that cannot list its tests is a failing test, not a silently shorter run.
    get_filename_component(program "${KXSUITE_TEST_PROGRAM}" NAME)
    add_test("${program}_CANNOT_LIST_ITS_TESTS" sh -c
             "echo '${program} --gtest_list_tests ended with ${result}' >&2; exit 1")
    file(REMOVE "${KXSUITE_SUITE_LIST}")
    return()
  endif()
  # A suite is a line that starts in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam".
  string(REGEX MATCHALL "(^|\n)[^ \n#]+\\." lines "${listed}")
  set(suites "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    list(APPEND suites "${suite}")
  endforeach()
  list(JOIN suites "\n" text)
  file(WRITE "${KXSUITE_SUITE_LIST}" "${text}\n")
endif()

file(STRINGS "${KXSUITE_SUITE_LIST}" suites)
foreach(suite IN LISTS suites)
  add_test("${suite}" "${KXSUITE_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES ${KXSUITE_SUITE_PROPERTIES})
endforeach()
