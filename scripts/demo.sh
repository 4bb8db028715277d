#!/usr/bin/env bash
# Builds Tamsu and runs it on the bundled sample drawing samples/JWC_TEMP.TXT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" cmake make g++
cmake -S "$root" -B "$root/build" -DTAMSU_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tamsu-convert >/dev/null
"$root/build/cli/tamsu-convert" --info "$root/samples/JWC_TEMP.TXT"
