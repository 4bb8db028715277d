#!/usr/bin/env bash
# Builds Tamsu with warnings as errors and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  clang-format
build="$root/build-test"
cmake -S "$root" -B "$build" -DTAMSU_WERROR=ON -DTAMSU_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
"$root/scripts/check-format.sh"
cd "$build" && ctest --output-on-failure -j"$(nproc)"
