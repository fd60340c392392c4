#!/usr/bin/env bash
# Installs the Debian packages that building and testing BRINDLECOT needs,
# when any of them is missing. Safe to run again.
#   install-deps.sh          everything the test command needs
#   install-deps.sh plugin   only what building the plug-in needs
set -euo pipefail

# The plug-in: compilers, Debian's JUCE (with the libraries its modules use) and
# the monospaced font the editor draws with.
packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source juce-tools fonts-dejavu-core
)

# The tests: GoogleTest, Google Benchmark, a virtual display, XTest for the
# hosted editor, clang for the sanitizer and fuzz builds.
tests=(
  libgtest-dev libbenchmark-dev
  xvfb xauth libx11-dev libxtst-dev
  clang-14 libclang-rt-14-dev llvm-14
)

# The 64-bit Windows module: MinGW-w64 cross compilers, zlib for MinGW, the tools
# that fetch and unpack Debian's libpng and libjpeg-turbo sources, GoogleTest's
# sources, Wine.
tests+=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  dpkg-dev xz-utils debian-archive-keyring googletest wine64
)

if [ "${1:-}" != "plugin" ]; then
  packages+=("${tests[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Run this as root, or install sudo, to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
