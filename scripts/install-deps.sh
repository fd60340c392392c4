#!/usr/bin/env bash
# Installs the Debian packages that building and testing BRINDLECOT needs,
# when any of them is missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source juce-tools
  libgtest-dev libbenchmark-dev
  xvfb xauth libx11-dev libxtst-dev fonts-dejavu-core
  clang-14 libclang-rt-14-dev llvm-14
)

# The 64-bit Windows module: MinGW-w64 cross compilers, zlib for MinGW, the tools
# that fetch and unpack Debian's libpng and libjpeg-turbo sources, GoogleTest's
# sources, Wine.
packages+=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  dpkg-dev xz-utils debian-archive-keyring googletest wine64
)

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
