#!/usr/bin/env bash
# Builds every unit test, tamsu-convert and the fuzz-corpus replays with
# AddressSanitizer and UndefinedBehaviorSanitizer (Debug, no GUI, no
# benchmarks: the preset sanitizers of CMakePresets.json) in build-asan, or
# in TAMSU_ASAN_BUILD_DIR, and runs them with ctest. Any report of either
# sanitizer aborts the test that caused it.
#   scripts/test-sanitizers.sh [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TAMSU_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${TAMSU_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh" cmake make g++ libgtest-dev libgmock-dev libmpfr-dev locales

cmake -S "$root" --preset sanitizers -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"

# Leaks count as failures; the first report ends the process with a failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j"$jobs" -LE gui "$@"
