#!/usr/bin/env bash
# Cross-builds the 64-bit Windows BRINDLECOT.vst3 (and its host tests) with
# Debian's MinGW-w64, in build/windows/cmake:
#   build/windows/cmake/plugin/Brindlecot_artefacts/Release/VST3/BRINDLECOT.vst3/Contents/x86_64-win/BRINDLECOT.vst3
# Extra arguments go to the CMake configure step.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"
windows="$build/windows"
jobs="${BRINDLECOT_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"
BRINDLECOT_JOBS="$jobs" "$root/scripts/windows-deps.sh" "$windows/deps/prefix"

cmake -S "$root" -B "$windows/cmake" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
  -DBRINDLECOT_WINDOWS_DEPS_DIR="$windows/deps/prefix" \
  -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$windows/cmake" -j "$jobs"

echo "Built $windows/cmake/plugin/Brindlecot_artefacts/Release/VST3/BRINDLECOT.vst3"
