#!/usr/bin/env bash
# Measures the performance targets and records them in docs/performance.md
# (the part between the targets markers). Every job is measured in pairs with
# what it is compared with, in the same run: the two alternate (the one that
# goes first changes from pair to pair), and each figure is the median of the
# per-pair ratios, so that a machine shared with others flatters neither side.
#
#   floors       the physical limit for the same bytes: `dd` with 1 MB blocks
#                copying the input and writing an answer-sized file ("copy +
#                write"), and writing the answer-sized file alone ("write");
#                and, for the wall time, copy + write with the written file
#                flushed to the disk (`conv=fsync`), as tamsu-convert flushes
#                the answer before it replaces the file ("copy + write +
#                fsync", reported)
#   1x           tamsu-convert on 50 000 circle solids, 10 000 ring solids and
#                100 000 other entities at 24 divisions, against both floors,
#                and against itself held to one core (taskset -c 0)
#   circles      the same on some 20 000 full circles at 999 divisions
#   doubling     1x against 2x (every count doubled), CPU and wall time
#   peak memory  maximum resident set size against the answer, split into
#                reading (tamsu-convert --info) and writing (the rest)
#   reading      BM_ReadFile against BM_ReadFileFloor, one benchmark run
#
#   bench/run_targets.sh [BUILD_DIR]      default: build
#
# Environment: PAIRS (default 9) pairs of each comparison; REPETITIONS
# (default 5) repetitions of the reading benchmark. CPU time is user + system
# time of the whole process. Needs a build with -DTAMSU_BUILD_BENCH=ON, GNU
# time (/usr/bin/time), dd and taskset.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$root/$build
bench=$build/bench/tamsu_bench
gen=$build/bench/tamsu-gen-exchange
convert=$build/cli/tamsu-convert
doc=$root/docs/performance.md
pairs=${PAIRS:-9}
repetitions=${REPETITIONS:-5}

for tool in "$bench" "$gen" "$convert" /usr/bin/time; do
  if [[ ! -x $tool ]]; then
    echo "run_targets.sh: $tool is missing (build with -DTAMSU_BUILD_BENCH=ON)" >&2
    exit 1
  fi
done
for tool in dd taskset; do
  command -v "$tool" >/dev/null || { echo "run_targets.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_start=$(cut -d' ' -f1 /proc/loadavg)

# ----- Reading: one benchmark run, so that the reader and its floor share it.
echo "reading benchmark ($repetitions repetitions) ..." >&2
"$bench" --benchmark_filter='^BM_(ReadFile|ReadFileFloor)/' \
  --benchmark_min_time=0.01 --benchmark_repetitions="$repetitions" \
  --benchmark_format=json >"$work/bench.json"
# figure NAME: the median real time of a benchmark (of its only run when it
# ran once), in ms.
figure() {
  awk -v name_="$1/real_time" '
    $1 == "\"name\":" { name = $2; gsub(/[",]/, "", name) }
    $1 == "\"real_time\":" && (name == name_ "_median" || name == name_) {
      value = $2; sub(/,$/, "", value); found[name] = value }
    END { print (name_ "_median" in found) ? found[name_ "_median"] : found[name_] }' \
    "$work/bench.json"
}
read_ms=$(figure BM_ReadFile)
rfloor_ms=$(figure BM_ReadFileFloor)
[[ -n $read_ms && -n $rfloor_ms ]] || { echo "run_targets.sh: a benchmark gave no figure" >&2; exit 1; }

# ----- The inputs.
"$gen" --entities 160000 --circle-solids 50000 --ring-solids 10000 --seed 1 -o "$work/1x.txt"
"$gen" --entities 320000 --circle-solids 100000 --ring-solids 20000 --seed 1 -o "$work/2x.txt"
# Two in five circle solids of the generator are full circles.
"$gen" --entities 50000 --circle-solids 50000 --ring-solids 0 --seed 1 -o "$work/circles.txt" \
  --stats 2>"$work/circles.stats"
full_circles=$(grep -o 'full [0-9]*' "$work/circles.stats" | cut -d' ' -f2)
declare -A options=([1x]="" [2x]="" [circles]="-n 999 -k full")

# measure NAME COMMAND...: runs COMMAND once and appends "wall cpu rss" to NAME.
measure() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >>"$work/$name.runs"
}
# job CASE: the words of tamsu-convert on CASE's input into CASE's answer,
# in the array `words`.
job() {
  # shellcheck disable=SC2206
  words=("$convert" -q ${options[$1]} "$work/$1.txt" -o "$work/out-$1.txt")
}
copy_write() {
  dd if="$work/$1.txt" of="$work/copy.txt" bs=1M status=none
  dd if=/dev/zero of="$work/floor.txt" bs=1M count="$2" status=none
}
write_only() { dd if=/dev/zero of="$work/floor.txt" bs=1M count="$1" status=none; }
copy_write_sync() {
  dd if="$work/$1.txt" of="$work/copy.txt" bs=1M status=none
  dd if=/dev/zero of="$work/floor.txt" bs=1M count="$2" status=none conv=fsync
}
export -f copy_write write_only copy_write_sync
export work

# pair A B: measures the runs A and B (names of functions below) in turn,
# PAIRS times, the first of them changing from pair to pair.
pair() {
  local p
  for ((p = 1; p <= pairs; p++)); do
    if ((p % 2)); then "$1"; "$2"; else "$2"; "$1"; fi
  done
}

declare -A answer_mb reading answer_bytes
for case in 1x 2x circles; do
  echo "$case: the answer once, and what reading takes ..." >&2
  job "$case"
  "${words[@]}"
  answer_bytes[$case]=$(stat -c %s "$work/out-$case.txt")
  answer_mb[$case]=$(((answer_bytes[$case] + 1048575) / 1048576))
  /usr/bin/time -f '%M' -o "$work/time.txt" "$convert" --info "$work/$case.txt" >/dev/null
  reading[$case]=$(cat "$work/time.txt")
done

for case in 1x circles; do
  echo "$case: $pairs pairs against each floor and against one core ..." >&2
  eval "run_job_$case() { job $case; measure job-$case \"\${words[@]}\"; }"
  eval "run_one_$case() { job $case; measure one-$case taskset -c 0 \"\${words[@]}\"; }"
  eval "run_copy_$case() { measure copy-$case bash -c 'copy_write $case ${answer_mb[$case]}'; }"
  eval "run_write_$case() { measure write-$case bash -c 'write_only ${answer_mb[$case]}'; }"
  eval "run_sync_$case() { measure sync-$case bash -c 'copy_write_sync $case ${answer_mb[$case]}'; }"
  pair "run_job_$case" "run_copy_$case"
  pair "run_job_$case" "run_write_$case"
  pair "run_job_$case" "run_one_$case"
  pair "run_job_$case" "run_sync_$case"
done
echo "doubling: $pairs pairs of 1x and 2x ..." >&2
run_double_1x() { job 1x; measure double-1x "${words[@]}"; }
run_double_2x() { job 2x; measure double-2x "${words[@]}"; }
pair run_double_1x run_double_2x

# ratio A B COLUMN: the median over the pairs of A's figure over B's (column
# 1 wall, 2 CPU, 3 memory); the runs of a comparison are those of its pairs.
ratio() {
  paste -d' ' "$work/$1.runs" "$work/$2.runs" |
    awk -v c="$3" '$(c + 3) > 0 { print $c / $(c + 3) }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# median NAME COLUMN: the median of one figure of NAME's runs.
median() {
  cut -d' ' -f"$2" "$work/$1.runs" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3g", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The job's runs of each comparison, kept apart: the first PAIRS against the
# copy, the next against the write, then against one core, the last against
# the flushed copy.
for case in 1x circles; do
  split -l "$pairs" -d "$work/job-$case.runs" "$work/job-$case.part"
  mv "$work/job-$case.part00" "$work/jc-$case.runs"
  mv "$work/job-$case.part01" "$work/jw-$case.runs"
  mv "$work/job-$case.part02" "$work/jo-$case.runs"
  mv "$work/job-$case.part03" "$work/js-$case.runs"
done
peak() { cut -d' ' -f3 "$work/$1.runs" | sort -g | tail -1; }

# ----- The table.
line() {  # line CASE: the figures of a case against its floors and one core
  local c=$1
  local cpu_copy wall_copy cpu_write wall_write one sync
  cpu_copy=$(ratio "jc-$c" "copy-$c" 2)
  wall_copy=$(ratio "jc-$c" "copy-$c" 1)
  cpu_write=$(ratio "jw-$c" "write-$c" 2)
  wall_write=$(ratio "jw-$c" "write-$c" 1)
  one=$(ratio "jo-$c" "one-$c" 1)
  sync=$(ratio "js-$c" "sync-$c" 1)
  awk -v cc="$cpu_copy" -v wc="$wall_copy" -v cw="$cpu_write" -v ww="$wall_write" -v one="$one" \
    -v jc="$(median "jc-$c" 2)" -v jw="$(median "jc-$c" 1)" \
    -v fc="$(median "copy-$c" 2)" -v fw="$(median "copy-$c" 1)" \
    -v wcpu="$(median "write-$c" 2)" -v wwall="$(median "write-$c" 1)" \
    -v oc="$(median "one-$c" 1)" -v ow="$(median "jo-$c" 1)" -v name="$2" \
    -v sync="$sync" -v jsw="$(median "js-$c" 1)" -v sw="$(median "sync-$c" 1)" '
    function verdict(ok) { return ok ? "met" : "**not met**" }
    BEGIN {
      printf "| %s: CPU at most 7 × copy + write | %.2f × (%s s against %s s; write only: %.2f ×, %s s) | %s |\n", \
        name, cc, jc, fc, cw, wcpu, verdict(cc <= 7)
      printf "| %s: wall time at most 4 × copy + write, loaded | %.2f × (%s s against %s s; write only: %.2f ×, %s s) | %s |\n", \
        name, wc, jw, fw, ww, wwall, verdict(wc <= 4)
      printf "| %s: never slower than held to one core | %.2f × (%s s against %s s with `taskset -c 0`) | %s |\n", \
        name, one, ow, oc, verdict(one <= 1)
      printf "| %s: wall time against copy + write + fsync, reported | %.2f × (%s s against %s s) | reported |\n", \
        name, sync, jsw, sw
    }'
}
table=$(
  printf "| target | figure (medians of per-pair ratios) | |\n|---|---|---|\n"
  line 1x "1×"
  line circles "$full_circles full circles, 999 divisions"
  awk -v cpu="$(ratio double-2x double-1x 2)" -v wall="$(ratio double-2x double-1x 1)" \
    -v c1="$(median double-1x 2)" -v c2="$(median double-2x 2)" \
    -v w1="$(median double-1x 1)" -v w2="$(median double-2x 1)" \
    -v p1="$(peak double-1x)" -v p2="$(peak double-2x)" \
    -v a1="${answer_bytes[1x]}" -v a2="${answer_bytes[2x]}" \
    -v r1="${reading[1x]}" -v r2="${reading[2x]}" \
    -v rd="$read_ms" -v rf="$rfloor_ms" '
    function verdict(ok) { return ok ? "met" : "**not met**" }
    BEGIN {
      printf "| doubling the input at most 2.1 × the CPU time | %.2f × CPU (%s s, %s s), %.2f × wall (%s s, %s s) | %s |\n", \
        cpu, c1, c2, wall, w1, w2, verdict(cpu <= 2.1)
      printf "| peak memory at most 0.2 × the answer | %.2f × (%.0f MB for %.0f MB); doubled: %.2f × (%.0f MB for %.0f MB) | %s |\n", \
        p1 * 1024 / a1, p1 * 1024 / 1e6, a1 / 1e6, p2 * 1024 / a2, p2 * 1024 / 1e6, a2 / 1e6, \
        verdict(p1 * 1024 / a1 <= 0.2 && p2 * 1024 / a2 <= 0.2)
      printf "| doubled: reading part at most 2 ×, writing part flat (at most 1.1 ×) | reading %.2f × (%.0f MB, %.0f MB), writing %.2f × (%.0f MB, %.0f MB) | %s |\n", \
        r2 / r1, r1 * 1024 / 1e6, r2 * 1024 / 1e6, (p2 - r2) / (p1 - r1), (p1 - r1) * 1024 / 1e6, (p2 - r2) * 1024 / 1e6, \
        verdict(r2 / r1 <= 2 && (p2 - r2) / (p1 - r1) <= 1.1)
      printf "| reading: `BM_ReadFile` against its floor, reported | %.2f × (%.0f ms against %.0f ms, medians of one run) | reported |\n", \
        rd / rf, rd, rf
    }'
)
cpu_name=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
{
  echo "<!-- targets:begin (written by bench/run_targets.sh) -->"
  echo "Measured $(date -u +%Y-%m-%d) on ${cpu_name:-an unknown CPU} ($(nproc) cores, load average" \
    "$load_start at the start, $(cut -d' ' -f1 /proc/loadavg) at the end), commit $commit:" \
    "$pairs pairs of each comparison, alternating; CPU is user + system time."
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
