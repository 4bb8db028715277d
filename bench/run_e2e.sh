#!/usr/bin/env bash
# Times tamsu-convert on generated exchange files of growing size (10^3 to
# 10^6 entities in the generator's default mix: 1/8 circle solids, 1/40 ring
# solids, 24 divisions) and records wall time, peak memory and throughput in
# docs/performance.md (the part between the e2e markers) with a plot of time
# against size in docs/performance-time.svg.
#
#   bench/run_e2e.sh [BUILD_DIR]      default: build
#
# Environment: RUNS (default 3) runs per size, the fastest counts;
# SIZES (default "1000 3000 10000 30000 100000 300000 1000000").
# Needs a build with -DTAMSU_BUILD_BENCH=ON, GNU time (/usr/bin/time) and awk.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
[[ $build = /* ]] || build=$root/$build
gen=$build/bench/tamsu-gen-exchange
convert=$build/cli/tamsu-convert
doc=$root/docs/performance.md
svg=$root/docs/performance-time.svg
runs=${RUNS:-3}
sizes=${SIZES:-"1000 3000 10000 30000 100000 300000 1000000"}

for tool in "$gen" "$convert" /usr/bin/time; do
  if [[ ! -x $tool ]]; then
    echo "run_e2e.sh: $tool is missing (build with -DTAMSU_BUILD_BENCH=ON)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results.tsv
: >"$results"

# Seconds since the epoch with microseconds, from bash's own clock.
now() { printf '%s' "${EPOCHREALTIME/,/.}"; }

for n in $sizes; do
  "$gen" --entities "$n" --seed 1 -o "$work/in.txt"
  in_bytes=$(stat -c %s "$work/in.txt")
  best=""
  best_cpu=0
  peak=0
  for ((r = 1; r <= runs; r++)); do
    start=$(now)
    /usr/bin/time -v -o "$work/time.txt" "$convert" -q "$work/in.txt" -o "$work/out.txt"
    end=$(now)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")
    if [[ -z $best ]] || awk -v w="$wall" -v b="$best" 'BEGIN { exit !(w < b) }'; then
      best=$wall
      best_cpu=$cpu
    fi
    if ((rss > peak)); then peak=$rss; fi
  done
  out_bytes=$(stat -c %s "$work/out.txt")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$in_bytes" "$out_bytes" "$best" "$peak" "$best_cpu" \
    >>"$results"
  printf 'entities %8d  input %10d B  answer %11d B  %9.3f s (cpu %s s)  %8d KiB\n' \
    "$n" "$in_bytes" "$out_bytes" "$best" "$best_cpu" "$peak" >&2
  rm -f "$work/in.txt" "$work/out.txt"
done

# ----- The plot: log-log, wall time against entities, with a line of slope 1
# through the largest point for reference (time proportional to size).
awk -F'\t' '
function lg(v) { return log(v) / log(10) }
function grouped(v,   s, out) {
  s = sprintf("%d", v); out = ""
  while (length(s) > 3) { out = " " substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
  return s out
}
function px(v) { return left + (lg(v) - x0) / (x1 - x0) * (width - left - right) }
function py(v) { return height - bottom - (lg(v) - y0) / (y1 - y0) * (height - top - bottom) }
{ n[NR] = $1; t[NR] = $4; count = NR }
END {
  width = 640; height = 400; left = 70; right = 40; top = 30; bottom = 50
  x0 = int(lg(n[1]) + 1e-9); x1 = lg(n[count]); if (x1 > int(x1) + 1e-9) x1 = int(x1) + 1
  if (x1 <= x0) x1 = x0 + 1
  lo = t[1]; hi = t[1]
  for (i = 1; i <= count; i++) { if (t[i] < lo) lo = t[i]; if (t[i] > hi) hi = t[i] }
  if (lo <= 0) lo = 1e-4
  y0 = lg(lo); y0 = (y0 < 0 && y0 != int(y0)) ? int(y0) - 1 : int(y0)
  y1 = lg(hi); y1 = (y1 > int(y1)) ? int(y1) + 1 : int(y1)
  if (y1 <= y0) y1 = y0 + 1
  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" ", width, height
  printf "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"12\">\n", width, height
  printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
  printf "<text x=\"%d\" y=\"18\" text-anchor=\"middle\" font-size=\"14\">", width / 2
  printf "tamsu-convert: wall time against entities (log-log)</text>\n"
  for (e = x0; e <= x1; e++) {
    x = px(10 ^ e)
    printf "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n", x, top, x, height - bottom
    printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x, height - bottom + 16, grouped(10 ^ e)
  }
  for (e = y0; e <= y1; e++) {
    y = py(10 ^ e)
    printf "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", left, y, width - right, y
    printf "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%g s</text>\n", left - 6, y + 4, 10 ^ e
  }
  printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">entities</text>\n", (left + width - right) / 2, height - 12
  printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#888\"/>\n", left, top, width - left - right, height - top - bottom
  # Reference: time proportional to entities, through the last point.
  rx = n[1]; if (rx < 10 ^ y0 * n[count] / t[count]) rx = 10 ^ y0 * n[count] / t[count]
  ry = t[count] * rx / n[count]
  printf "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\" stroke-dasharray=\"5,4\"/>\n", px(rx), py(ry), px(n[count]), py(t[count])
  printf "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" points=\""
  for (i = 1; i <= count; i++) printf "%.1f,%.1f ", px(n[i]), py(t[i])
  printf "\"/>\n"
  for (i = 1; i <= count; i++) {
    printf "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#1f5fbf\"/>\n", px(n[i]), py(t[i])
  }
  printf "<text x=\"%d\" y=\"%d\" fill=\"#666\">dashed: time proportional to size</text>\n", left + 10, top + 16
  printf "</svg>\n"
}' "$results" >"$svg"

# ----- The table, between the markers of docs/performance.md.
cpu=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
{
  echo "<!-- e2e:begin (written by bench/run_e2e.sh) -->"
  echo "Measured $(date -u +%Y-%m-%d) on ${cpu:-an unknown CPU} ($(nproc) cores, load average" \
    "$(cut -d' ' -f1 /proc/loadavg) at the end), commit $commit, fastest of $runs runs."
  echo
  echo "| entities | input (MB) | answer (MB) | wall time (s) | CPU user+sys (s) | peak memory (MiB) | input MB/s |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  awk -F'\t' '{ printf "| %d | %.2f | %.2f | %.3f | %.2f | %.0f | %.1f |\n", $1, $2 / 1e6, $3 / 1e6, $4, $6, $5 / 1024, ($4 > 0 ? $2 / 1e6 / $4 : 0) }' "$results"
  echo
  echo "![Wall time against entities](performance-time.svg)"
  echo "<!-- e2e:end -->"
} >"$work/section.md"

if [[ -f $doc ]] && grep -q '<!-- e2e:begin' "$doc" && grep -q '<!-- e2e:end' "$doc"; then
  awk -v section="$work/section.md" '
    /<!-- e2e:begin/ { while ((getline line < section) > 0) print line; skip = 1; next }
    /<!-- e2e:end/ { skip = 0; next }
    !skip { print }' "$doc" >"$work/doc.md"
  cp "$work/doc.md" "$doc"
else
  { echo "# Performance"; echo; cat "$work/section.md"; } >"$doc"
fi
echo "run_e2e.sh: wrote $doc and $svg" >&2
