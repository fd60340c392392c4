#!/usr/bin/env bash
# Cross-builds the static libraries that JUCE's image code links on Windows.
#
# Debian's JUCE leaves out its bundled zlib, libpng and libjpeg and uses the
# system's; for Windows they come from Debian too: zlib from libz-mingw-w64-dev,
# libpng and libjpeg-turbo built here with MinGW-w64 from Debian's source
# packages. The sources are fetched with `apt-get source` through a private apt
# configuration inside the build tree (the machine's own apt sources are left
# alone), from the Debian archives the machine already uses.
#
# Usage: scripts/windows-deps.sh [PREFIX]
#   PREFIX defaults to build/windows/deps/prefix; it receives include/ and lib/.
# The result is cached: a second run with the same script and compiler is a no-op.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_BUILD_DIR:-$root/build}"
prefix="${1:-$build/windows/deps/prefix}"
work="$(dirname "$prefix")"
toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
triple=x86_64-w64-mingw32
source_packages=(libjpeg-turbo libpng1.6)

stamp_text="$(sha256sum "${BASH_SOURCE[0]}" "$toolchain" | cut -d' ' -f1; "$triple-gcc-posix" -dumpfullversion)"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp_text" ] \
  && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ]; then
  echo "Windows dependencies are up to date in $prefix"
  exit 0
fi

rm -rf "$prefix" "$work/src" "$work/build"
mkdir -p "$prefix" "$work/src" "$work/build"

# --- Private apt configuration with deb-src entries for the machine's Debian archives.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' 'Identifier: Packages' \
  | awk '$4 == "Debian" { print $1, $2, $3 }' | sort -u \
  | while read -r uri suite component; do
      echo "deb-src [signed-by=$keyring] $uri $suite $component"
    done >"$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main" >"$apt_dir/sources.list"
fi
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State "$apt_dir/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
Debug::NoLocking "true";
EOF
export APT_CONFIG="$apt_dir/apt.conf"

echo "Fetching Debian sources: ${source_packages[*]}"
: >"$work/apt-source.log"
apt-get -q update >"$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log"; exit 1; }
# The newest version first; a mirror that lacks it (a snapshot behind the
# security archive's index, say) falls back to the version of each suite in turn.
fetch_source() {
  local package="$1" suite
  (cd "$work/src" && apt-get -q source "$package") >>"$work/apt-source.log" 2>&1 && return 0
  for suite in $(awk '{ print $4 }' "$apt_dir/sources.list" | sort -u); do
    echo "Retrying $package from $suite" >>"$work/apt-source.log"
    (cd "$work/src" && apt-get -q source "$package/$suite") >>"$work/apt-source.log" 2>&1 && return 0
  done
  cat "$work/apt-source.log" >&2
  return 1
}
for package in "${source_packages[@]}"; do
  fetch_source "$package"
done
unset APT_CONFIG

jpeg_src="$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
png_src="$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)"
[ -n "$jpeg_src" ] && [ -n "$png_src" ] || { echo "Unpacked sources not found in $work/src" >&2; exit 1; }

jobs="${BRINDLECOT_JOBS:-$(nproc)}"
cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
zlib=(-DZLIB_INCLUDE_DIR="/usr/$triple/include" -DZLIB_LIBRARY="/usr/$triple/lib/libz.a")

echo "Building static libjpeg-turbo from $(basename "$jpeg_src")"
cmake -S "$jpeg_src" -B "$work/build/jpeg" "${cross[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF \
  >"$work/build/jpeg.log" 2>&1 || { cat "$work/build/jpeg.log"; exit 1; }
cmake --build "$work/build/jpeg" --target jpeg-static -j "$jobs" >>"$work/build/jpeg.log" 2>&1 \
  || { cat "$work/build/jpeg.log"; exit 1; }
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/build/jpeg/libjpeg.a" "$prefix/lib/"
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own, after <windows.h>, and
# needs "boolean" declared there too: declare it even when rpcndr.h already has
# (the same type, unsigned char, so a repeated typedef is harmless).
sed '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
  "$work/build/jpeg/jconfig.h" >"$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" \
  && ! grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h" \
  || { echo "Unexpected jconfig.h from libjpeg-turbo" >&2; exit 1; }

echo "Building static libpng from $(basename "$png_src")"
cmake -S "$png_src" -B "$work/build/png" "${cross[@]}" "${zlib[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  >"$work/build/png.log" 2>&1 || { cat "$work/build/png.log"; exit 1; }
cmake --build "$work/build/png" --target install -j "$jobs" >>"$work/build/png.log" 2>&1 \
  || { cat "$work/build/png.log"; exit 1; }

echo "$stamp_text" >"$prefix/stamp"
echo "Windows dependencies installed in $prefix"
