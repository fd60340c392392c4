#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and every test, and runs them all;
# then, when the MinGW-w64 cross compiler is installed, does the same for the
# 64-bit Windows module, whose host tests run under Wine (scripts/windows-test.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLECOT_BUILD_TESTS=ON -DBRINDLECOT_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"

# Editor and host tests need a display; a 24-bit screen keeps pixel colours exact.
(cd "$build" && xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$(nproc)")

# The same suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# concurrency tests under ThreadSanitizer, each in a build of its own.
# BRINDLECOT_SANITIZERS=0 leaves them out of a quick local run.
if [ "${BRINDLECOT_SANITIZERS:-1}" != "0" ]; then
  "$root/scripts/sanitize.sh" all
fi

# The state loader's fuzz target, in its own sanitised clang build, for a bounded time.
"$root/scripts/fuzz.sh"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  "$root/scripts/windows-test.sh"
else
  echo "MinGW-w64 is not installed: the Windows module was not built or tested"
fi
