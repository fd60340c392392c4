#!/usr/bin/env bash
# Installs what is missing, builds BRINDLECOT.vst3 and copies it to ~/.vst3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh" plugin

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLECOT_BUILD_TESTS=OFF -DBRINDLECOT_BUILD_BENCH=OFF
cmake --build "$build" --target Brindlecot_VST3 -j "$(nproc)"

bundle="$build/plugin/Brindlecot_artefacts/Release/VST3/BRINDLECOT.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/BRINDLECOT.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/BRINDLECOT.vst3"
