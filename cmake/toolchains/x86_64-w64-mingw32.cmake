# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model):
#   cmake -S . -B build/windows/cmake \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
#         -DBRINDLECOT_WINDOWS_DEPS_DIR=<prefix of the static libpng and libjpeg>
# scripts/windows-build.sh does all of this.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINDLECOT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINDLECOT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINDLECOT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINDLECOT_MINGW_TRIPLE}-windres)

# Self-contained binaries: libgcc, libstdc++, winpthread and every other
# library linked statically, so they need no DLL besides Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
# Release modules without the symbol table and the static runtime's debug information.
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT -s)

# Headers and libraries come from the MinGW-w64 tree and from the static
# dependencies built by scripts/windows-deps.sh, never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLECOT_MINGW_TRIPLE})
if(BRINDLECOT_WINDOWS_DEPS_DIR)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${BRINDLECOT_WINDOWS_DEPS_DIR}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRINDLECOT_WINDOWS_DEPS_DIR)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The one package taken from the build machine: Debian's JUCE. Its CMake code
# and modules serve every target, and its juceaide is a native tool that runs
# here during the build.
if(NOT JUCE_DIR)
  file(GLOB BRINDLECOT_NATIVE_JUCE_DIRS LIST_DIRECTORIES true /usr/lib/*-linux-gnu/cmake/JUCE-*)
  list(SORT BRINDLECOT_NATIVE_JUCE_DIRS)
  list(POP_BACK BRINDLECOT_NATIVE_JUCE_DIRS BRINDLECOT_NATIVE_JUCE_DIR)
  if(BRINDLECOT_NATIVE_JUCE_DIR)
    set(JUCE_DIR "${BRINDLECOT_NATIVE_JUCE_DIR}" CACHE PATH "Debian's JUCE CMake package")
  endif()
endif()
