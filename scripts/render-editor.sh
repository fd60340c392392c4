#!/usr/bin/env bash
# Builds the editor renderer and draws the editor, at its default state, to
# docs/editor.png with JUCE's software renderer (no display needed).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLECOT_BUILD_TESTS=ON
cmake --build "$build" --target brindlecot_render_editor -j "$(nproc)"

mkdir -p "$root/docs"
"$build/tests/brindlecot_render_editor" "$root/docs/editor.png"
