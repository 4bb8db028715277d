#!/usr/bin/env bash
# Builds Tamsu with warnings as errors and runs every test: the unit, golden,
# command-line and fuzz-corpus tests, the dialog programs driven under Xvfb
# (the Linux program, and the 64-bit and 32-bit Windows programs under Wine in
# code page 932), the Windows tamsu-convert.exe and a 32-bit Linux build of
# tamsu-convert (under qemu-i386-static) against the Linux one, the Windows
# programs with an exchange file held by another program, read-only or with a
# long name, the release checks, and the unit tests again under
# AddressSanitizer and UBSan.
#
# Where the kernel runs no 32-bit programs (or with TAMSU_TEST_NO_I386=1, which
# stands in for such a kernel), the checks of the 32-bit Windows programs are
# skipped, each saying so, and the 32-bit Linux build checks the 32-bit
# arithmetic. Every part runs even when an earlier one failed; the exit status
# says whether anything failed. The sanitizer run goes beside the dialog and
# Wine tests.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh" cmake make g++ libgtest-dev libgmock-dev libmpfr-dev libbenchmark-dev \
  clang-format libfltk1.3-dev libx11-dev xvfb xdotool x11-utils fonts-ipafont-gothic \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 wine wine64 wine32:i386 fonts-wine zip unzip cmark-gfm imagemagick locales \
  g++-multilib qemu-user-static || exit 1

failures=()
times=()
# part NAME COMMAND...: runs one part of the suite, timed; a failure is
# remembered and the next part runs all the same.
part() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "=== $name"
  "$@" || status=$?
  times+=("$(printf '%5d s  %s' $((SECONDS - started)) "$name")")
  if ((status != 0)); then
    failures+=("$name (exit $status)")
    echo "=== $name FAILED (exit $status)"
  fi
  return 0
}

# configure PRESET DIR: configures the build folder DIR of a preset of
# CMakePresets.json. A folder made with a toolchain file that is no longer
# there (the Windows programs had two before cmake/mingw-w64.cmake) starts
# afresh: CMake would read the old file again and stop.
configure() {
  local preset=$1 dir=$root/$2 toolchain fresh=()
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null)
  [[ -n $toolchain && ! -f $toolchain ]] && fresh=(--fresh)
  cmake -S "$root" --preset "$preset" "${fresh[@]}" >/dev/null
}

# The Windows programs for 64-bit and 32-bit Windows, cross-compiled (the
# tests run them under Wine), and tamsu-convert for 32-bit Linux with the same
# floating-point flags (the tests run it under qemu-i386-static).
build_others() {
  configure win64 build-test-win64 && (cd "$root" && cmake --build --preset win64 -j"$jobs") &&
    configure win32 build-test-win32 && (cd "$root" && cmake --build --preset win32 -j"$jobs") &&
    configure linux32 build-test-linux32 && (cd "$root" && cmake --build --preset linux32 -j"$jobs")
}

# The Linux build, whose tests run the other three.
build="$root/build-test"
build_linux() {
  configure linux build-test && (cd "$root" && cmake --build --preset linux -j"$jobs")
}

# Which Windows programs can run here, said once, up front.
# shellcheck source=../tests/gui/gui_lib.sh
source "$root/tests/gui/gui_lib.sh"
gui_find_wine
if [[ -n $gui_no_i386 ]]; then
  echo "note: $gui_no_i386: tamsu32.exe and the 32-bit tamsu-convert.exe are not run;" \
    "tamsu-convert for 32-bit Linux checks the 32-bit arithmetic instead"
fi

# skipped_tests: the reason each skipped test gave, from ctest's last log.
skipped_tests() {
  local log=$build/Testing/Temporary/LastTest.log
  [[ -f $log ]] && grep -h '^SKIP: ' "$log" | sed 's/^SKIP: /  skipped: /'
  return 0
}

part "format" "$root/scripts/check-format.sh"
part "Windows and 32-bit Linux builds" build_others
part "Linux build" build_linux
part "tests" ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE 'gui|wine'
# The sanitizer build and tests run beside the dialog and Wine tests, which
# spend most of their time waiting for windows and for Wine; their output
# follows when both have ended.
sanitizer_log=$(mktemp "${TMPDIR:-/tmp}/tamsu-sanitizers.XXXXXX")
sanitizers_started=$SECONDS
"$root/scripts/test-sanitizers.sh" >"$sanitizer_log" 2>&1 &
sanitizer_pid=$!
# The programs under Xvfb and Wine run one at a time, each test with its own
# X server and Wine prefix. They wait for windows, files and processes, with
# time limits that only bound a hang, and get one try.
part "dialog and Wine tests" ctest --test-dir "$build" --output-on-failure -L 'gui|wine'
skipped_tests
sanitizers() {
  local status=0
  wait "$sanitizer_pid" || status=$?
  cat "$sanitizer_log"
  rm -f "$sanitizer_log"
  echo "(started with the dialog and Wine tests, $((SECONDS - sanitizers_started)) s ago)"
  return "$status"
}
part "sanitizer tests" sanitizers

echo
echo "times:"
printf '  %s\n' "${times[@]}"
if ((${#failures[@]})); then
  echo "FAILED: ${failures[*]}"
  exit 1
fi
echo "every part passed"
