#!/usr/bin/env bash
# Builds Tamsu with warnings as errors and runs every test: the unit, golden,
# command-line and fuzz-corpus tests, the dialog programs driven under Xvfb
# (the Linux program, and the 64-bit and 32-bit Windows programs under Wine in
# code page 932), the Windows tamsu-convert.exe against the Linux one, the
# Windows programs with an exchange file held by another program, read-only or
# with a long name, the release checks, and the unit tests again under
# AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh" cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  clang-format libfltk1.3-dev libx11-dev xvfb xdotool x11-utils fonts-ipafont-gothic \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 \
  binutils-mingw-w64-i686 wine wine64 wine32:i386 fonts-wine zip unzip imagemagick locales

"$root/scripts/check-format.sh"

# The Windows programs for 64-bit and 32-bit Windows, cross-compiled; the tests
# run them under Wine.
for bits in 64 32; do
  arch=x86_64
  [ "$bits" = 32 ] && arch=i686
  cmake -S "$root" -B "$root/build-test-win$bits" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake" \
    -DTAMSU_BUILD_GUI=ON -DTAMSU_WERROR=ON >/dev/null
  cmake --build "$root/build-test-win$bits" -j"$jobs"
done

build="$root/build-test"
cmake -S "$root" -B "$build" -DTAMSU_WERROR=ON -DTAMSU_BUILD_BENCH=ON -DTAMSU_BUILD_GUI=ON \
  -DTAMSU_TEST_WINDOWS_BUILD="$root/build-test-win64" \
  -DTAMSU_TEST_WINDOWS32_BUILD="$root/build-test-win32" >/dev/null
cmake --build "$build" -j"$jobs"

cd "$build"
# The programs under Xvfb and Wine run one at a time and get a second try:
# a window manager-less X server and a fresh Wine prefix are timing-sensitive.
ctest --output-on-failure -j"$jobs" -LE 'gui|wine'
ctest --output-on-failure -L 'gui|wine' --repeat until-pass:2

if [ -x "$root/scripts/test-sanitizers.sh" ]; then
  "$root/scripts/test-sanitizers.sh"
fi
