#!/usr/bin/env bash
# Builds the state loader's fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build of its own, and runs it for a bounded
# time from the seed blocks in tests/fuzz/corpus. Fails on any crash, hang,
# sanitizer report or non-finite parameter value.
#   BRINDLECOT_FUZZ_SECONDS   total run time (default 60)
#   BRINDLECOT_FUZZ_BUILD_DIR build directory (default build-fuzz)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${BRINDLECOT_FUZZ_SECONDS:-60}"
cc="${BRINDLECOT_FUZZ_CC:-clang-14}"
cxx="${BRINDLECOT_FUZZ_CXX:-clang++-14}"

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found, skipping the fuzz run"
  exit 0
fi

CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRINDLECOT_BUILD_TESTS=OFF -DBRINDLECOT_BUILD_FUZZ=ON
cmake --build "$build" --target brindlecot_state_fuzzer -j "$(nproc)"

# New inputs go to a scratch corpus, so the seeds in the tree stay as committed.
work="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$work" "$artifacts"
rm -f "$artifacts"/*

status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
  "$build/tests/fuzz/brindlecot_state_fuzzer" "$work" "$root/tests/fuzz/corpus" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
  echo "fuzz: FAILED (exit $status); reproducers in $artifacts" >&2
  exit 1
fi
echo "fuzz: no crash, hang, sanitizer report or non-finite value in ${seconds} s"
