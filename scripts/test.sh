#!/usr/bin/env bash
# Builds Tamsu with warnings as errors and runs every test: the unit, golden,
# command-line and fuzz-corpus tests, the dialog programs driven under Xvfb
# (the Linux program, and the Windows program under Wine), the Windows
# programs with an exchange file held by another program, read-only or with a
# long name, the release checks, and the unit tests again under
# AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh" cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  clang-format libfltk1.3-dev libx11-dev xvfb xdotool x11-utils fonts-ipafont-gothic \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 wine wine64 fonts-wine zip unzip imagemagick locales

"$root/scripts/check-format.sh"

# The Windows programs, cross-compiled; the GUI tests drive tamsu.exe under Wine.
win="$root/build-test-win64"
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DTAMSU_BUILD_GUI=ON -DTAMSU_WERROR=ON >/dev/null
cmake --build "$win" -j"$jobs"

build="$root/build-test"
cmake -S "$root" -B "$build" -DTAMSU_WERROR=ON -DTAMSU_BUILD_BENCH=ON -DTAMSU_BUILD_GUI=ON \
  -DTAMSU_GUI_TEST_WINDOWS_EXE="$win/app/win32/tamsu.exe" -DTAMSU_TEST_WINDOWS_BUILD="$win" >/dev/null
cmake --build "$build" -j"$jobs"

cd "$build"
# The programs under Xvfb and Wine run one at a time and get a second try:
# a window manager-less X server and a fresh Wine prefix are timing-sensitive.
ctest --output-on-failure -j"$jobs" -LE gui
ctest --output-on-failure -L gui --repeat until-pass:2

if [ -x "$root/scripts/test-sanitizers.sh" ]; then
  "$root/scripts/test-sanitizers.sh"
fi
