#!/usr/bin/env bash
# Builds the Windows module and its host tests (scripts/windows-build.sh) and
# runs them under Wine with CTest, next to the Linux build in build/: the
# cross-platform host test compares the Windows module's output and state with
# what the Linux build's host tests write in the same run. Run scripts/test.sh
# (or build the Linux tree) first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"
windows="$build/windows/cmake"
jobs="${BRINDLECOT_JOBS:-$(nproc)}"

linux_host_tests="$build/tests/brindlecot_host_tests_artefacts/Release/brindlecot_host_tests"
if [ ! -x "$linux_host_tests" ]; then
  echo "windows-test.sh: the Linux host tests are not built ($linux_host_tests); run scripts/test.sh" >&2
  exit 1
fi

BRINDLECOT_JOBS="$jobs" "$root/scripts/windows-build.sh" -DBRINDLECOT_LINUX_HOST_TESTS="$linux_host_tests"

# A fresh Wine prefix for every run, inside the build tree, and no reference
# left from an earlier run: the Linux host tests write it again.
wineprefix="$windows/wineprefix"
rm -rf "$wineprefix" "$wineprefix.lock" "$windows/tests/linux-reference.bin"

cd "$windows"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  # One Wine server for the whole run, in a prefix made first: a test that
  # starts while the server of the test before is shutting down could
  # otherwise fail to reach either.
  "$4" "$2" cmd /c exit 0 || exit $?
  WINEPREFIX="$2" "$3" -p
  ctest --output-on-failure -j "$1"
  status=$?
  # Stop the server and every Wine process before the display goes away.
  WINEPREFIX="$2" "$3" -k
  WINEPREFIX="$2" "$3" -w
  exit $status' windows-test "$jobs" "$wineprefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" \
  "$root/scripts/wine-run.sh" \
  || status=$?
exit $status
