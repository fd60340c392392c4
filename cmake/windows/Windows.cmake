# 64-bit Windows build (MinGW-w64 cross build from Debian; see scripts/windows-build.sh).
#
# Included from the top-level CMakeLists.txt after JUCE is found and before any
# target is made. Everything the Windows module needs beyond the common build is
# here: the static image and compression libraries that Debian's JUCE expects
# from the system, a static C and C++ runtime, and running tests under Wine.

if(NOT MINGW OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "The Windows build is a 64-bit MinGW-w64 build: configure with "
                      "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake")
endif()

# Static archives only: the module may need no DLL besides Windows' own.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Debian's JUCE compiles without its bundled zlib, libpng and libjpeg. zlib comes
# from libz-mingw-w64-dev; libpng and libjpeg from scripts/windows-deps.sh, whose
# prefix the toolchain file puts on the find path (BRINDLECOT_WINDOWS_DEPS_DIR).
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(juce_core INTERFACE ZLIB::ZLIB)
target_link_libraries(juce_graphics INTERFACE PNG::PNG JPEG::JPEG)

# Cross-built programs (test discovery, ctest) run under Wine, in a prefix of
# their own inside the build tree.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(BRINDLECOT_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh;${BRINDLECOT_WINEPREFIX}")
endif()
