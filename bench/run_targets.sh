#!/usr/bin/env bash
# Measures the performance targets side by side and records them in
# docs/performance.md (the part between the targets markers):
#
#   reading      BM_ReadFile: OpenTempFile of a generated 100 MB CP932 file,
#                against BM_ReadFileFloor (the same file split into lines and
#                fields, every number through std::from_chars) in the same run
#   whole job    tamsu-convert as a whole process on the end-to-end file,
#                against BM_EndToEndFloor measured in the same run (and
#                BM_EndToEnd, the job in process, beside it)
#   doubling     tamsu-convert on 160 000 and 320 000 entities, runs interleaved
#   peak memory  the same runs: maximum resident set size against the answer,
#                split into reading (tamsu-convert --info) and writing (the rest)
#
#   bench/run_targets.sh [BUILD_DIR]      default: build
#
# Environment: REPETITIONS (default 5) benchmark repetitions, RUNS (default 3)
# runs of each tamsu-convert size; the fastest counts, and for the benchmarks
# the median is shown beside it. Needs a build with -DTAMSU_BUILD_BENCH=ON and
# GNU time (/usr/bin/time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$root/$build
bench=$build/bench/tamsu_bench
gen=$build/bench/tamsu-gen-exchange
convert=$build/cli/tamsu-convert
doc=$root/docs/performance.md
repetitions=${REPETITIONS:-5}
runs=${RUNS:-3}

for tool in "$bench" "$gen" "$convert" /usr/bin/time; do
  if [[ ! -x $tool ]]; then
    echo "run_targets.sh: $tool is missing (build with -DTAMSU_BUILD_BENCH=ON)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ----- The benchmarks: one run, so that the job and its floor share it.
echo "benchmarks ($repetitions repetitions) ..." >&2
"$bench" --benchmark_filter='^BM_(ReadFile|ReadFileFloor|EndToEnd|EndToEndFloor)/' \
  --benchmark_min_time=0.01 --benchmark_repetitions="$repetitions" \
  --benchmark_format=json >"$work/bench.json"
# figure NAME STATISTIC KEY: real_time or cpu_time of an aggregate, in ms.
figure() {
  awk -v want="$1/real_time_$2" -v key="\"$3\":" '
    $1 == "\"name\":" { name = $2; gsub(/[",]/, "", name) }
    $1 == key && name == want { value = $2; sub(/,$/, "", value); print value; exit }' \
    "$work/bench.json"
}
read_min=$(figure BM_ReadFile min real_time)
read_median=$(figure BM_ReadFile median real_time)
rfloor_min=$(figure BM_ReadFileFloor min real_time)
rfloor_median=$(figure BM_ReadFileFloor median real_time)
job_min=$(figure BM_EndToEnd min real_time)
job_median=$(figure BM_EndToEnd median real_time)
floor_min=$(figure BM_EndToEndFloor min real_time)
floor_median=$(figure BM_EndToEndFloor median real_time)
job_cpu=$(figure BM_EndToEnd median cpu_time)
floor_cpu=$(figure BM_EndToEndFloor median cpu_time)
for v in "$read_min" "$rfloor_min" "$job_min" "$floor_min"; do
  [[ -n $v ]] || { echo "run_targets.sh: a benchmark gave no figure" >&2; exit 1; }
done

# ----- Doubling and peak memory: the two sizes alternate, so both see the same machine.
"$gen" --entities 160000 --circle-solids 50000 --ring-solids 10000 --seed 1 -o "$work/1x.txt"
"$gen" --entities 320000 --circle-solids 100000 --ring-solids 20000 --seed 1 -o "$work/2x.txt"
declare -A best_wall best_cpu peak answer reading
for ((r = 1; r <= runs; r++)); do
  for size in 1x 2x; do
    /usr/bin/time -f '%M' -o "$work/time.txt" "$convert" --info "$work/$size.txt" >/dev/null
    rss=$(cat "$work/time.txt")
    ((rss > ${reading[$size]:-0})) && reading[$size]=$rss
    echo "tamsu-convert $size, run $r ..." >&2
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
      "$convert" -q "$work/$size.txt" -o "$work/out-$size.txt"
    read -r wall user sys rss <"$work/time.txt"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [[ -z ${best_wall[$size]:-} ]] ||
      awk -v a="$wall" -v b="${best_wall[$size]}" 'BEGIN { exit !(a < b) }'; then
      best_wall[$size]=$wall
      best_cpu[$size]=$cpu
    fi
    ((rss > ${peak[$size]:-0})) && peak[$size]=$rss
    answer[$size]=$(stat -c %s "$work/out-$size.txt")
  done
done

# ----- The table.
cpu_name=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
table=$(awk -v rmin="$read_min" -v rmed="$read_median" \
  -v rfmin="$rfloor_min" -v rfmed="$rfloor_median" \
  -v jmin="$job_min" -v jmed="$job_median" -v fmin="$floor_min" -v fmed="$floor_median" \
  -v jcpu="$job_cpu" -v fcpu="$floor_cpu" \
  -v w1="${best_wall[1x]}" -v w2="${best_wall[2x]}" -v c1="${best_cpu[1x]}" -v c2="${best_cpu[2x]}" \
  -v p1="${peak[1x]}" -v p2="${peak[2x]}" -v a1="${answer[1x]}" -v a2="${answer[2x]}" \
  -v r1="${reading[1x]}" -v r2="${reading[2x]}" '
  function verdict(ok) { return ok ? "met" : "**not met**" }
  BEGIN {
    mb = 100
    printf "| target | figure | |\n|---|---|---|\n"
    printf "| reading: `BM_ReadFile` against its floor, reported | %.2f × (%.0f ms against %.0f ms, %.0f MB/s; medians %.0f / %.0f ms = %.2f ×) | reported |\n", \
      rmin / rfmin, rmin, rfmin, mb / (rmin / 1000), rmed, rfmed, rmed / rfmed
    printf "| `tamsu-convert` wall time at most 0.6 × `BM_EndToEndFloor` | %.2f × (%.2f s against %.2f s; in process, `BM_EndToEnd`: %.2f s = %.2f ×) | %s |\n", \
      w1 * 1000 / fmin, w1, fmin / 1000, jmin / 1000, jmin / fmin, verdict(w1 * 1000 / fmin <= 0.6)
    printf "| doubling the input at most 2.2 × the time | %.2f × wall (%.2f s, %.2f s), %.2f × processor (%.2f s, %.2f s) | %s |\n", \
      w2 / w1, w1, w2, (c1 > 0 ? c2 / c1 : 0), c1, c2, verdict(w2 / w1 <= 2.2)
    printf "| peak memory at most 0.5 × the answer | %.2f × (%.0f MB for %.0f MB); doubled: %.2f × (%.0f MB for %.0f MB) | %s |\n", \
      p1 * 1024 / a1, p1 * 1024 / 1e6, a1 / 1e6, p2 * 1024 / a2, p2 * 1024 / 1e6, a2 / 1e6, \
      verdict(p1 * 1024 / a1 <= 0.5)
    printf "| doubled: reading part at most 2 ×, writing part flat (at most 1.1 ×) | reading %.2f × (%.0f MB, %.0f MB), writing %.2f × (%.0f MB, %.0f MB) | %s |\n", \
      r2 / r1, r1 * 1024 / 1e6, r2 * 1024 / 1e6, (p2 - r2) / (p1 - r1), (p1 - r1) * 1024 / 1e6, (p2 - r2) * 1024 / 1e6, \
      verdict(r2 / r1 <= 2 && (p2 - r2) / (p1 - r1) <= 1.1)
  }')
{
  echo "<!-- targets:begin (written by bench/run_targets.sh) -->"
  echo "Measured $(date -u +%Y-%m-%d) on ${cpu_name:-an unknown CPU} ($(nproc) cores, load average" \
    "$(cut -d' ' -f1 /proc/loadavg) at the end), commit $commit: benchmarks fastest of" \
    "$repetitions repetitions (median beside it), tamsu-convert fastest of $runs runs."
  echo
  echo "$table"
  echo "<!-- targets:end -->"
} >"$work/section.md"
cat "$work/section.md"

if [[ -f $doc ]] && grep -q '<!-- targets:begin' "$doc" && grep -q '<!-- targets:end' "$doc"; then
  awk -v section="$work/section.md" '
    /<!-- targets:begin/ { while ((getline line < section) > 0) print line; skip = 1; next }
    /<!-- targets:end/ { skip = 0; next }
    !skip { print }' "$doc" >"$work/doc.md"
  cp "$work/doc.md" "$doc"
  echo "run_targets.sh: wrote $doc" >&2
fi
