#!/usr/bin/env bash
# Measures how long the dialog programs take from start until their window is
# shown (the exchange file is read before the window appears), and from Enter
# until the program has written the answer and ended. Runs under a private
# Xvfb; the Windows program runs under Wine (code page 932) with a wineserver
# kept running.
#
#   measure_startup.sh [--linux PATH] [--windows PATH] [--runs N] FILE...
#
# Prints one line per program and file: the fastest of N runs (default 3).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=gui_lib.sh
source "$here/gui_lib.sh"

linux="" windows="" runs=3 files=()
while (($#)); do
  case $1 in
    --linux) linux=$2; shift 2 ;;
    --windows) windows=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
((${#files[@]})) || { echo "usage: measure_startup.sh [--linux PATH] [--windows PATH] FILE..." >&2; exit 2; }

gui_start_x || exit 1
[[ -n $windows ]] && gui_start_wine

# measure KIND PROGRAM FILE: prints "shown S  converted S" of the fastest run.
measure() {
  local kind=$1 program=$2 file=$3 best_show="" best_done="" i dir t0 t1 t2
  for ((i = 0; i < runs; i++)); do
    dir=$gui_tmp/measure-$kind-$i
    rm -rf "$dir" && mkdir -p "$dir"
    local name=tamsu
    [[ $kind == windows ]] && name=tamsu.exe
    cp "$program" "$dir/$name"
    cp "$file" "$dir/JWC_TEMP.TXT"
    t0=$(gui_now)
    gui_launch "$dir" "$name"
    gui_wait_windows 1 300 || { echo "$kind: no window" >&2; return 1; }
    t1=$(gui_now)
    gui_focus "$(gui_windows | head -n1)"
    t1b=$(gui_now)
    xdotool key Return
    gui_wait_exit 600 || { echo "$kind: did not end" >&2; return 1; }
    t2=$(gui_now)
    local show done_
    show=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
    done_=$(awk -v a="$t1b" -v b="$t2" 'BEGIN { printf "%.2f", b - a }')
    if [[ -z $best_show ]] || awk -v a="$show" -v b="$best_show" 'BEGIN { exit !(a < b) }'; then
      best_show=$show
    fi
    if [[ -z $best_done ]] || awk -v a="$done_" -v b="$best_done" 'BEGIN { exit !(a < b) }'; then
      best_done=$done_
    fi
  done
  printf '%-8s %-40s shown after %6ss   Enter to end %6ss\n' "$kind" "$(basename "$file")" \
    "$best_show" "$best_done"
}

for file in "${files[@]}"; do
  [[ -n $linux ]] && measure linux "$linux" "$file"
  [[ -n $windows ]] && measure windows "$windows" "$file"
done
