#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz, runs each in
# turn for SECONDS (default 600) at the lowest priority, starting from its
# corpus (and, for the reader, from the exchange files of the tests), then
# merges what was found into a minimal corpus in work/<target>/merged.
# Copy that over fuzz/corpus/<target>/ to keep it. Crashes are written to
# work/crash-<target>-*.
#   fuzz/run-fuzzers.sh [work-dir] [target...]   targets: numbers cli settings reader pieces
#                                                 divisions
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-/tmp/tamsu-fuzz}")
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(numbers cli settings reader pieces divisions)
seconds=${SECONDS_PER_TARGET:-600}

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DTAMSU_FUZZ=ON \
  -DTAMSU_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for t in "${targets[@]}"; do
  nice -n 19 cmake --build "$root/build-fuzz" -j2 --target "fuzz_$t"
done

mkdir -p "$work"
for t in "${targets[@]}"; do
  dir="$work/$t"
  rm -rf "$dir"
  mkdir -p "$dir/found" "$dir/merged"
  cp "$root/fuzz/corpus/$t/"* "$dir/found/"
  case $t in
    reader)
      dict=reader.dict max=8192
      cp "$root"/tests/data/jwcad/*.txt "$root/samples/JWC_TEMP.TXT" "$dir/found/"
      for f in "$root"/tests/data/golden/*.txt; do cp "$f" "$dir/found/golden-$(basename "$f")"; done
      ;;
    numbers) dict=numbers.dict max=2048 ;;
    cli) dict=cli.dict max=512 ;;
    settings) dict=settings.dict max=1024 ;;
    pieces) dict=pieces.dict max=4096 ;;
    divisions) dict=divisions.dict max=512 ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  nice -n 19 "$root/build-fuzz/fuzz/fuzz_$t" -dict="$root/fuzz/$dict" -max_len=$max \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/crash-$t-" "$dir/found" 2>"$work/$t.log"
  nice -n 19 "$root/build-fuzz/fuzz/fuzz_$t" -merge=1 -max_len=$max "$dir/merged" "$dir/found" \
    2>>"$work/$t.log"
  echo "$t: $(grep -E 'stat::number_of_executed_units' "$work/$t.log" | tail -1)," \
    "$(ls "$dir/merged" | wc -l) inputs after merging"
done
