# Windows test targets (MinGW-w64 cross build), included from tests/CMakeLists.txt
# in place of the Linux ones.
#
# brindlecot_host_tests is built from the same tests/host sources as on Linux and
# run under Wine against the Windows module; ctest also checks the module's
# exports and imports, and hands the cross-platform host test the Linux build's
# output for the same input (BRINDLECOT_LINUX_HOST_TESTS). The unit tests are
# Linux only: on Windows the module itself is what is checked.

# GoogleTest compiled from Debian's sources with MinGW-w64.
add_subdirectory(/usr/src/googletest/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
include(GoogleTest)

# Wine shows the build machine's file system as drive Z:; paths handed to the
# tests carry it.
set(wine_path_prefix "")
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(wine_path_prefix "Z:")
endif()

# Host tests load the built bundle through JUCE's own VST 3 hosting, as a DAW does.
juce_add_console_app(brindlecot_host_tests PRODUCT_NAME "brindlecot_host_tests")
file(GLOB BRINDLECOT_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp)
target_sources(brindlecot_host_tests PRIVATE ${BRINDLECOT_HOST_TEST_SOURCES})
target_compile_definitions(brindlecot_host_tests PRIVATE
  JUCE_PLUGINHOST_VST3=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_MODAL_LOOPS_PERMITTED=0
  BRINDLECOT_VST3_BUNDLE="${wine_path_prefix}$<GENEX_EVAL:$<TARGET_PROPERTY:Brindlecot_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries(brindlecot_host_tests PRIVATE
  brindlecot_test_support
  juce::juce_audio_processors
  juce::juce_gui_extra
  juce::juce_recommended_config_flags
  GTest::gtest)
add_dependencies(brindlecot_host_tests Brindlecot_VST3)

set(BRINDLECOT_LINUX_HOST_TESTS "" CACHE FILEPATH
    "The Linux build's brindlecot_host_tests, which writes the reference the Windows module must match")

# Host tests that cannot work under Wine, with the reason; a gtest negative filter.
# None at present. (HostedEditor.* in tests/host/EditorHostTests.cpp is compiled
# on Linux only: it finds the plug-in's window through X and moves the pointer
# with XTest. HostView.* in EditorViewTests.cpp opens the view on Windows.)
set(BRINDLECOT_WINE_EXCLUDED_TESTS "")

set(brindlecot_host_test_filter "*")
if(BRINDLECOT_WINE_EXCLUDED_TESTS)
  list(JOIN BRINDLECOT_WINE_EXCLUDED_TESTS ":" excluded)
  set(brindlecot_host_test_filter "*-${excluded}")
endif()

set(reference_file "${CMAKE_CURRENT_BINARY_DIR}/linux-reference.bin")
set(reference_file_for_wine "${wine_path_prefix}${reference_file}")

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
