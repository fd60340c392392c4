#!/usr/bin/env bash
# Builds the state loader's fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build of its own, and runs it for a bounded
# time from the seed blocks in tests/fuzz/corpus. Fails on any crash, hang,
# sanitizer report or non-finite parameter value.
#   BRINDLECOT_FUZZ_SECONDS   total run time (default 60)
#   BRINDLECOT_FUZZ_JOBS      fuzzing processes (default 1; more runs libFuzzer's -fork)
#   BRINDLECOT_FUZZ_MAX_LEN   largest block tried, in bytes (default 8192)
#   BRINDLECOT_FUZZ_BUILD_DIR build directory (default build-fuzz)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRINDLECOT_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${BRINDLECOT_FUZZ_SECONDS:-60}"
jobs="${BRINDLECOT_FUZZ_JOBS:-1}"
max_len="${BRINDLECOT_FUZZ_MAX_LEN:-8192}"
cc="${BRINDLECOT_FUZZ_CC:-clang-14}"
cxx="${BRINDLECOT_FUZZ_CXX:-clang++-14}"

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found, skipping the fuzz run"
  exit 0
fi

CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRINDLECOT_BUILD_TESTS=OFF -DBRINDLECOT_BUILD_FUZZ=ON
cmake --build "$build" --target brindlecot_state_fuzzer -j "$(nproc)"

# "fuzz.sh build" stops here: scripts/sanitize.sh builds the target alongside
# the other sanitizer builds, and the run follows later.
if [ "${1:-}" = "build" ]; then
  exit 0
fi

# New inputs go to a scratch corpus, so the seeds in the tree stay as committed.
work="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$work" "$artifacts"
rm -f "$artifacts"/*

fork=()
if [ "$jobs" -gt 1 ]; then
  fork=(-fork="$jobs")
fi

status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
  "$build/tests/fuzz/brindlecot_state_fuzzer" "$work" "$root/tests/fuzz/corpus" "${fork[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 -artifact_prefix="$artifacts/" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
  echo "fuzz: FAILED (exit $status); reproducers in $artifacts" >&2
  exit 1
fi
echo "fuzz: no crash, hang, sanitizer report or non-finite value in ${seconds} s"
