#!/usr/bin/env bash
# tamsu-convert.exe, 64-bit and 32-bit, under Wine in code page 932 as on a
# Japanese Windows, against tamsu-convert for Linux: one drawing, one answer,
# byte for byte, for a drawing whose texts need code page 932 (the single byte
# 0x80 among them) and for generated drawings at 3, 24 and 999 divisions; file
# names with Japanese characters, a full-width space or characters outside
# code page 932 on the command line; messages a console and a pipe can read.
#
#   check_windows_convert.sh --convert PATH --generator PATH --sample PATH
#                            --windows-convert PATH --windows32-convert PATH
#                            [--drawings N]
#
#   --convert PATH            tamsu-convert for Linux: the expected answers
#   --generator PATH          tamsu-gen-exchange: the generated drawings
#   --sample PATH             a drawing whose texts need code page 932
#   --windows-convert PATH    the 64-bit tamsu-convert.exe
#   --windows32-convert PATH  the 32-bit tamsu-convert.exe
#   --drawings N              how many drawings to generate (default 300)
#
# Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no Wine,
# localedef or iconv).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../gui/gui_lib.sh
source "$here/../gui/gui_lib.sh"

convert="" generator="" sample="" win64="" win32="" drawings=300
while (($#)); do
  case $1 in
    --convert) convert=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --windows-convert) win64=$2; shift 2 ;;
    --windows32-convert) win32=$2; shift 2 ;;
    --drawings) drawings=$2; shift 2 ;;
    *) echo "check_windows_convert.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -x $convert && -x $generator && -f $sample && -f $win64 && -f $win32 ]] || {
  echo "check_windows_convert.sh: --convert, --generator, --sample, --windows-convert" \
    "and --windows32-convert are required" >&2
  exit 2
}

# The programs run from other folders.
convert=$(realpath "$convert") generator=$(realpath "$generator") sample=$(realpath "$sample")
win64=$(realpath "$win64") win32=$(realpath "$win32")

for tool in wine wineserver localedef iconv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# The programs make no windows: Wine needs no display.
unset DISPLAY
gui_make_tmp
work=$gui_tmp/work
mkdir -p "$work"
echo "preparing a Wine prefix in code page 932 (the first start takes a while)"
check "64-bit: Wine runs the Windows programs in code page 932" gui_start_wine "$win64" || finish
check "32-bit: in code page 932 too" gui_check_code_page "$win32" || finish

# windows BITS ARGS...: tamsu-convert.exe of 64 or 32 bits in the work folder.
windows() {
  local exe=$win64
  [[ $1 == 32 ]] && exe=$win32
  shift
  (cd "$work" && wine "$exe" "$@")
}

same_bytes() {  # same_bytes EXPECTED GOT
  cmp -s "$1" "$2" && return 0
  echo "    $2 differs from $1:" >&2
  diff <(tr -d '\r' <"$1") <(tr -d '\r' <"$2" 2>/dev/null) | head -n 4 | sed 's/^/    /' >&2
  return 1
}
has_byte_80() { LC_ALL=C grep -q $'\x80' "$1"; }

# like_linux NAME: $work/NAME.txt converted by the Linux program into
# NAME.linux and by both Windows programs, whose answers must be its bytes.
like_linux() {
  local name=$1 bits
  "$convert" -q -o "$work/$name.linux" "$work/$name.txt"
  for bits in 64 32; do
    windows $bits -q -o "$name.$bits" "$name.txt"
    check "$bits-bit: the Linux answer, byte for byte" \
      same_bytes "$work/$name.linux" "$work/$name.$bits"
  done
}

echo "a drawing whose texts need code page 932"
cp "$sample" "$work/japanese.txt"
like_linux japanese
check "the Linux answer keeps the single byte 0x80" has_byte_80 "$work/japanese.linux"

echo "characters outside code page 932"
# A UTF-16 drawing's é, ß and 한 have no byte in code page 932: "?" on every
# build, never a look-alike ("e").
printf 'hq\r\nch 0 0 1 0 "caf\u00e9 \u00df \ud55c\r\n' | iconv -f UTF-8 -t UTF-16 \
  >"$work/outside.txt"
like_linux outside

echo "bytes that make no character"
# A lead byte before a byte that cannot trail it (7F, a blank, CR) fails alone
# and the other byte stays; an unmapped pair is one character.
printf 'hq\r\nch 0 0 1 0 "a\x81\x7fb\xfc\x7fc\x9f d\x85\x40e\xeb\x40\xef\r\n' \
  >"$work/undecodable.txt"
like_linux undecodable

echo "file names on the command line"
# A full-width space (U+3000) and Japanese characters; and Korean ones, which
# code page 932 lacks.
drive_c=$WINEPREFIX/drive_c
japanese_folder='図面　フォルダ'
korean_folder='도면 폴더'
mkdir -p "$drive_c/$japanese_folder" "$drive_c/$korean_folder"
for bits in 64 32; do
  cp "$sample" "$drive_c/$japanese_folder/JWC_TEMP.TXT"
  windows $bits -q "C:\\$japanese_folder\\JWC_TEMP.TXT"
  check "$bits-bit: converts C:\\$japanese_folder\\JWC_TEMP.TXT in place" \
    same_bytes "$work/japanese.linux" "$drive_c/$japanese_folder/JWC_TEMP.TXT"
  cp "$sample" "$drive_c/$korean_folder/도면.txt"
  rm -f "$drive_c/$korean_folder/답.txt"
  windows $bits -q -o "C:\\$korean_folder\\답.txt" "C:\\$korean_folder\\도면.txt"
  check "$bits-bit: reads and writes names outside code page 932" \
    same_bytes "$work/japanese.linux" "$drive_c/$korean_folder/답.txt"
done

echo "devices"
# NUL is the null device, in capitals or not: the answer and the picture go
# into it, and no temporary is made beside it (it could never be renamed over
# a device).
writes_into_device() {  # writes_into_device BITS ARGS...
  local status=0 bits=$1
  shift
  windows "$bits" -q "$@" japanese.txt 2>"$work/device.err" || status=$?
  [[ $status == 0 ]] && ! compgen -G "$work/.tamsu-*" >/dev/null ||
    { echo "    exit status $status: $(tr -d '\r' <"$work/device.err")" >&2; return 1; }
}
for bits in 64 32; do
  check "$bits-bit: -o NUL writes into the null device" writes_into_device $bits -o NUL
  check "$bits-bit: --svg nul too" writes_into_device $bits --svg nul -o answer.nul
done

echo "messages"
# Through a pipe the message is in the ANSI code page; on a console (Wine makes
# one of a terminal) in UTF-16, which the terminal gets as UTF-8.
message_in_pipe() {  # message_in_pipe BITS
  local status=0 text
  windows "$1" "C:\\$japanese_folder\\無い.TXT" 2>"$work/message.$1" >/dev/null || status=$?
  text=$(iconv -f CP932 -t UTF-8 "$work/message.$1" | tr -d '\r')
  [[ $status == 1 && $text == "tamsu-convert: cannot read 'C:\\$japanese_folder\\無い.TXT'"* ]] ||
    { echo "    exit status $status, message: $text" >&2; return 1; }
}
summary_tail=$("$convert" -o "$work/summary.linux" "$work/japanese.txt" | sed 's/^[^:]*: //')
message_on_console() {  # message_on_console BITS
  local exe=$win64 command text
  [[ $1 == 32 ]] && exe=$win32
  command=$(printf 'cd %q && wine %q -o %q %q' "$work" "$exe" "C:\\$korean_folder\\답.txt" \
    "C:\\$korean_folder\\도면.txt")
  # script gives the program a terminal; the escape sequences of Wine's console are taken out.
  text=$(script -qec "$command" /dev/null </dev/null | tr -d '\r' |
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')
  [[ $text == *"C:\\$korean_folder\\답.txt: $summary_tail"* ]] ||
    { echo "    the console showed: $text" >&2; return 1; }
}
for bits in 64 32; do
  check "$bits-bit: a message through a pipe is in code page 932" message_in_pipe $bits
  if command -v script >/dev/null; then
    check "$bits-bit: a message on the console shows every character" message_on_console $bits
  fi
done

echo "$drawings generated drawings at 3, 24 and 999 divisions"
# Each gets a text with the single byte 0x80 and characters whose CP932 bytes
# hold 0x5C or lie in 0x81-0x9F (ソ 表 ー ＼).
generated=$work/generated
mkdir -p "$generated"
for ((seed = 1; seed <= drawings; seed++)); do
  "$generator" --entities 120 --circle-solids 40 --ring-solids 10 --seed "$seed" \
    -o "$generated/d$seed.txt"
  printf 'ch 0 0 5 0 "\x80\x83\x5c\x95\x5c\x81\x5b\x81\x5f\x80\r\n' >>"$generated/d$seed.txt"
done
divisions=(3 24 999)
# answers_of BITS FIRST: the Windows answers for every other drawing from FIRST
# on, one Wine process after the other. A Wine process spends most of its time
# waiting, so four of these run side by side.
answers_of() {
  local bits=$1 seed n
  for ((seed = $2; seed <= drawings; seed += 2)); do
    for n in "${divisions[@]}"; do
      windows "$bits" -q -n "$n" -o "generated/d$seed-$n.$bits" "generated/d$seed.txt" \
        2>>"$generated/wine-$bits-$2.log"
    done
  done
}
started=$SECONDS
pids=()
for bits in 64 32; do
  for first in 1 2; do
    answers_of $bits $first &
    pids+=($!)
  done
done
for ((seed = 1; seed <= drawings; seed++)); do
  for n in "${divisions[@]}"; do
    "$convert" -q -n "$n" -o "$generated/d$seed-$n.linux" "$generated/d$seed.txt"
  done
done
wait "${pids[@]}"
echo "  $((3 * drawings)) answers from each build in $((SECONDS - started)) s"
for log in "$generated"/wine-*.log; do
  [[ -s $log ]] && { echo "  $(basename "$log"):"; head -n 5 "$log" | sed 's/^/    /'; }
done

# all_alike BITS: every answer of the build is the Linux answer. A Wine process
# that left no answer is run once more.
all_alike() {
  local bits=$1 seed n answer differing=0 shown=0
  for ((seed = 1; seed <= drawings; seed++)); do
    for n in "${divisions[@]}"; do
      answer=$generated/d$seed-$n.$bits
      if [[ ! -f $answer ]]; then
        echo "    no answer in $answer; once more" >&2
        windows "$bits" -q -n "$n" -o "generated/d$seed-$n.$bits" "generated/d$seed.txt"
      fi
      if ! cmp -s "$generated/d$seed-$n.linux" "$answer"; then
        differing=$((differing + 1))
        if ((shown++ < 3)); then same_bytes "$generated/d$seed-$n.linux" "$answer"; fi
      fi
    done
  done
  ((differing == 0)) || { echo "    $differing of $((3 * drawings)) answers differ" >&2; return 1; }
}
every_linux_answer_has_byte_80() {
  local answer
  for answer in "$generated"/*.linux; do has_byte_80 "$answer" || return 1; done
}
check "the Linux answers keep the single byte 0x80" every_linux_answer_has_byte_80
for bits in 64 32; do
  check "$bits-bit: $((3 * drawings)) answers, each the Linux answer byte for byte" \
    all_alike $bits
done

finish
