#!/usr/bin/env bash
# Fails when clang-format would change any C++ file of the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! files=$(git ls-files '*.cpp' '*.h' 2>/dev/null); then
  # No git, or no repository (a copy of the sources): every C++ file outside the
  # build folders, which hold CMake's own sources and whatever a build generated.
  files=$(find . \( -name .git -o -name dist -o -name 'build' -o -name 'build-*' \
                   -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
               -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ -z "$files" ] && exit 0
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
  echo "clang-format would change the files above: run clang-format -i on them." >&2
  exit 1
fi
