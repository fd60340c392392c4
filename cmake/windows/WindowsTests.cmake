# Windows host tests (MinGW-w64 cross build), included from tests/CMakeLists.txt.
#
# brindlecot_host_tests is built from the same tests/host sources as on Linux and
# run under Wine against the Windows module; ctest also checks the module's
# exports and imports, and hands the cross-platform test the Linux build's
# output for the same input (BRINDLECOT_LINUX_HOST_TESTS).

set(BRINDLECOT_LINUX_HOST_TESTS "" CACHE FILEPATH
    "The Linux build's brindlecot_host_tests, which writes the reference the Windows module must match")

# Host tests that cannot work under Wine, with the reason; a gtest negative filter.
set(BRINDLECOT_WINE_EXCLUDED_TESTS "")

set(brindlecot_host_test_filter "*")
if(BRINDLECOT_WINE_EXCLUDED_TESTS)
  list(JOIN BRINDLECOT_WINE_EXCLUDED_TESTS ":" excluded)
  set(brindlecot_host_test_filter "*-${excluded}")
endif()

set(reference_file "${CMAKE_CURRENT_BINARY_DIR}/linux-reference.bin")
set(reference_file_for_wine "${BRINDLECOT_TEST_PATH_PREFIX}${reference_file}")

gtest_discover_tests(brindlecot_host_tests
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120
  TEST_PREFIX "windows."
  TEST_FILTER "${brindlecot_host_test_filter}"
  # One value per property: PRE_TEST discovery flattens lists.
  PROPERTIES
    LABELS windows
    TIMEOUT 120
    FIXTURES_REQUIRED brindlecot_linux_reference
    ENVIRONMENT "BRINDLECOT_COMPARE_REFERENCE=${reference_file_for_wine}")

# The Linux module's output and state for the cross-platform scenario, written
# by the Linux host tests in the same run.
if(BRINDLECOT_LINUX_HOST_TESTS)
  add_test(NAME windows.linux_reference
    COMMAND "${BRINDLECOT_LINUX_HOST_TESTS}" --gtest_filter=CrossPlatform.*)
  set_tests_properties(windows.linux_reference PROPERTIES
    LABELS windows
    FIXTURES_SETUP brindlecot_linux_reference
    ENVIRONMENT "BRINDLECOT_WRITE_REFERENCE=${reference_file}")
else()
  message(WARNING "BRINDLECOT_LINUX_HOST_TESTS is not set: the Windows module's output cannot be compared "
                  "with the Linux build's, and the cross-platform host test will fail. "
                  "scripts/windows-test.sh sets it.")
endif()

# The module exports exactly the VST 3 entry points and imports only Windows' own DLLs.
add_test(NAME windows.ModuleExportsAndImports
  COMMAND "${CMAKE_COMMAND}"
    "-DOBJDUMP=${CMAKE_OBJDUMP}"
    "-DMODULE=$<TARGET_FILE:Brindlecot_VST3>"
    -P "${PROJECT_SOURCE_DIR}/cmake/windows/CheckModule.cmake")
set_tests_properties(windows.ModuleExportsAndImports PROPERTIES LABELS "windows")
