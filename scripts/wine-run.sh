#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine (Debian's wine64) in the given
# prefix, creating the prefix on first use. CMake uses it as the emulator for
# the Windows build's tests.
#
# Usage: scripts/wine-run.sh WINEPREFIX PROGRAM.exe [ARGS...]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 WINEPREFIX PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and a fresh prefix would offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine="$(command -v "$candidate")"
    break
  fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian package wine64)" >&2
  exit 1
fi

wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

# One process creates the prefix; parallel test runs wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wineserver" -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run.sh: could not create $WINEPREFIX" >&2; exit 1; }
  fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
