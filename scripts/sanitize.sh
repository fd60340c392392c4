#!/usr/bin/env bash
# Builds the plug-in and its tests with sanitizers, each in its own build
# directory, and runs them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (leaks included) on the
#         whole test suite, in build-asan/;
#   tsan  ThreadSanitizer on the host tests that run threads against each
#         other (concurrency and lifecycle), in build-tsan/.
# Any report fails the run. "all" also builds the state fuzz target
# (scripts/fuzz.sh build) at the same time. Usage: scripts/sanitize.sh [asan|tsan|all]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
which="${1:-all}"
jobs="${BRINDLECOT_JOBS:-$(nproc)}"
suppressions="$root/tests/sanitizers"
# Every sanitizer finds llvm-symbolizer on the path for readable stack traces.
export PATH="$PATH:/usr/lib/llvm-14/bin"
display=(xvfb-run -a -s "-screen 0 1024x768x24")

# clang compiles JUCE with sanitizers about twice as fast as gcc does.
cc="${BRINDLECOT_SANITIZE_CC:-clang-14}"
cxx="${BRINDLECOT_SANITIZE_CXX:-clang++-14}"

configure_and_build() {
  local build="$1" sanitizers="$2"
  shift 2
  CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLECOT_BUILD_TESTS=ON \
    -DBRINDLECOT_SANITIZE="$sanitizers"
  cmake --build "$build" -j "$jobs" "$@"
}

asan_build="${BRINDLECOT_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_build="${BRINDLECOT_TSAN_BUILD_DIR:-$root/build-tsan}"

build_asan() {
  configure_and_build "$asan_build" address,undefined
}

build_tsan() {
  configure_and_build "$tsan_build" thread --target brindlecot_host_tests Brindlecot_VST3
}

test_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole test suite ($asan_build)"
  (
    cd "$asan_build"
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    "${display[@]}" ctest --output-on-failure --no-tests=error -j "$jobs"
  )
}

test_tsan() {
  echo "== ThreadSanitizer: concurrency and lifecycle host tests ($tsan_build)"
  (
    cd "$tsan_build"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"
    "${display[@]}" ctest --output-on-failure --no-tests=error -j "$jobs" -L host -R '^(Concurrency|StressLifecycle)\.'
  )
}

case "$which" in
  asan) build_asan; test_asan ;;
  tsan) build_tsan; test_tsan ;;
  all)
    # Each build compiles JUCE once or twice more and spends minutes in a few
    # large files, so the builds share the machine instead of queueing: the
    # ASan and TSan builds here, and the state fuzz target's build, whose run
    # follows in scripts/test.sh.
    mkdir -p "$asan_build" "$tsan_build"
    build_asan > "$asan_build/build.log" 2>&1 &
    asan_pid=$!
    build_tsan > "$tsan_build/build.log" 2>&1 &
    tsan_pid=$!
    fuzz_log="$(mktemp)"
    "$root/scripts/fuzz.sh" build > "$fuzz_log" 2>&1 &
    fuzz_pid=$!
    failed=0
    wait "$asan_pid" || { failed=1; tail -n 50 "$asan_build/build.log" >&2; }
    wait "$tsan_pid" || { failed=1; tail -n 50 "$tsan_build/build.log" >&2; }
    wait "$fuzz_pid" || { failed=1; tail -n 50 "$fuzz_log" >&2; }
    rm -f "$fuzz_log"
    [ "$failed" -eq 0 ] || exit 1
    test_asan
    test_tsan
    ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
