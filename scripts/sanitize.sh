#!/usr/bin/env bash
# Builds the plug-in and its tests with sanitizers, each in its own build
# directory, and runs them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (leaks included) on the
#         whole test suite, in build-asan/;
#   tsan  ThreadSanitizer on the host tests that run threads against each
#         other (concurrency and lifecycle), in build-tsan/.
# Any report fails the run. Usage: scripts/sanitize.sh [asan|tsan|all]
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

run_asan() {
  local build="${BRINDLECOT_ASAN_BUILD_DIR:-$root/build-asan}"
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole test suite ($build)"
  configure_and_build "$build" address,undefined
  (
    cd "$build"
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    "${display[@]}" ctest --output-on-failure -j "$jobs"
  )
}

run_tsan() {
  local build="${BRINDLECOT_TSAN_BUILD_DIR:-$root/build-tsan}"
  echo "== ThreadSanitizer: concurrency and lifecycle host tests ($build)"
  configure_and_build "$build" thread --target brindlecot_host_tests Brindlecot_VST3
  (
    cd "$build"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"
    "${display[@]}" ctest --output-on-failure --no-tests=error -j "$jobs" -L host -R '^(Concurrency|StressLifecycle)\.'
  )
}

case "$which" in
  asan) run_asan ;;
  tsan) run_tsan ;;
  all) run_asan; run_tsan ;;
  *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
