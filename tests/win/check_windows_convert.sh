#!/usr/bin/env bash
# tamsu-convert of another build against tamsu-convert for Linux (64-bit): one
# drawing, one answer, byte for byte, for a drawing whose texts need code page
# 932 (the single byte 0x80 among them), for bytes that make no character and
# for generated drawings at 3, 24 and 999 divisions and by a tolerance of
# 0.05 mm on paper. The other build is
#   - tamsu-convert.exe, 64-bit or 32-bit (read from the program itself), under
#     Wine in code page 932 as on a Japanese Windows; then also file names with
#     Japanese characters, a full-width space or characters outside code page
#     932 on the command line, and messages a console and a pipe can read;
#   - or tamsu-convert for 32-bit Linux, built with the 32-bit Windows
#     programs' floating-point flags, under qemu-i386-static: the 32-bit
#     arithmetic checked on machines whose kernel runs no 32-bit programs.
#
#   check_windows_convert.sh --convert PATH --generator PATH --sample PATH
#                            --program PATH [--drawings N]
#
#   --convert PATH    tamsu-convert for Linux: the expected answers
#   --generator PATH  tamsu-gen-exchange: the generated drawings
#   --sample PATH     a drawing whose texts need code page 932
#   --program PATH    the tamsu-convert to check
#   --drawings N      how many drawings to generate (default 300)
#
# Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no Wine,
# localedef or iconv; no qemu-i386-static; 32-bit programs that cannot run
# here).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../gui/gui_lib.sh
source "$here/../gui/gui_lib.sh"

convert="" generator="" sample="" program="" drawings=300
while (($#)); do
  case $1 in
    --convert) convert=$2; shift 2 ;;
    --generator) generator=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --drawings) drawings=$2; shift 2 ;;
    *) echo "check_windows_convert.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -x $convert && -x $generator && -f $sample && -f $program ]] || {
  echo "check_windows_convert.sh: --convert, --generator, --sample and --program are required" >&2
  exit 2
}

# The programs run from other folders.
convert=$(realpath "$convert") generator=$(realpath "$generator") sample=$(realpath "$sample")
program=$(realpath "$program")

if bits=$(gui_pe_bits "$program"); then
  kind=windows
  label="$bits-bit Windows"
  for tool in wineserver localedef iconv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  gui_find_wine
  [[ -n $gui_wine64 ]] || skip "Wine (Debian's wine64) is not installed"
  [[ $bits == 32 ]] && gui_skip_32_bit "the 32-bit tamsu-convert.exe was"
else
  # Run as it is where the kernel runs 32-bit programs, else under qemu-user
  # (some 16 times slower); TAMSU_TEST_NO_I386=1 takes the emulator here too.
  kind=linux32
  label="32-bit Linux"
  emulator=()
  if [[ ${TAMSU_TEST_NO_I386:-} == 1 ]] || ! "$program" --version >/dev/null 2>&1; then
    command -v qemu-i386-static >/dev/null ||
      skip "this machine runs no 32-bit programs and qemu-i386-static (Debian's qemu-user-static) is not installed"
    emulator=(qemu-i386-static)
    label="32-bit Linux under qemu-i386-static"
  fi
fi

# The programs make no windows: Wine needs no display.
unset DISPLAY
gui_make_tmp
work=$gui_tmp/work
mkdir -p "$work"
if [[ $kind == windows ]]; then
  echo "preparing a Wine prefix in code page 932"
  check "$label: Wine runs the program in code page 932" gui_start_wine "$program" || finish
fi

# other ARGS...: the checked program, in the work folder.
other() {
  if [[ $kind == windows ]]; then
    (cd "$work" && gui_wine "$bits" "$program" "$@")
  else
    (cd "$work" && "${emulator[@]}" "$program" "$@")
  fi
}

same_bytes() {  # same_bytes EXPECTED GOT
  cmp -s "$1" "$2" && return 0
  echo "    $2 differs from $1:" >&2
  diff <(tr -d '\r' <"$1") <(tr -d '\r' <"$2" 2>/dev/null) | head -n 4 | sed 's/^/    /' >&2
  return 1
}
has_byte_80() { LC_ALL=C grep -q $'\x80' "$1"; }

# like_linux NAME: $work/NAME.txt converted by the Linux program into
# NAME.linux and by the checked one, whose answer must be its bytes.
like_linux() {
  local name=$1
  "$convert" -q -o "$work/$name.linux" "$work/$name.txt"
  other -q -o "$name.other" "$name.txt"
  check "$label: the Linux answer, byte for byte" same_bytes "$work/$name.linux" "$work/$name.other"
}

echo "a drawing whose texts need code page 932"
cp "$sample" "$work/japanese.txt"
like_linux japanese
check "the Linux answer keeps the single byte 0x80" has_byte_80 "$work/japanese.linux"

echo "characters outside code page 932"
# A UTF-16 drawing's é, ß and 한 have no byte in code page 932: "?" on every
# build, never a look-alike ("e"). A circle solid makes an answer (a drawing
# with nothing to convert is given back as it was, still in UTF-16); the
# characters are given as UTF-8 bytes, which printf writes in any locale.
circle='sc 0 0 10 1 0 0 6.28318530717959 100\r\n'
printf 'hq\r\nch 0 0 1 0 "caf\xc3\xa9 \xc3\x9f \xed\x95\x9c\r\n'"$circle" |
  iconv -f UTF-8 -t UTF-16 >"$work/outside.txt"
like_linux outside
has_question_marks() { LC_ALL=C grep -qF '"caf? ? ?' "$1"; }
check "the Linux answer writes \"?\" for them" has_question_marks "$work/outside.linux"

echo "look-alikes of code page 932 characters"
# A UTF-16 drawing's 〜 ‖ − ¢ £ ¬ — ¥ ‾ lack a place in Windows' own table:
# every build writes the character they look like (～ ∥ － ￠ ￡ ￢ ― \ ~),
# so that Jw_cad shows them, never "?".
printf 'hq\r\nch 0 0 1 0 "\xe3\x80\x9c\xe2\x80\x96\xe2\x88\x92\xc2\xa2\xc2\xa3\xc2\xac\xe2\x80\x94\xc2\xa5\xe2\x80\xbe\r\n'"$circle" |
  iconv -f UTF-8 -t UTF-16 >"$work/lookalikes.txt"
like_linux lookalikes
has_lookalike_bytes() {
  LC_ALL=C grep -qF $'"\x81\x60\x81\x61\x81\x7c\x81\x91\x81\x92\x81\xca\x81\x5c\x5c\x7e\r' "$1"
}
check "the Linux answer writes the look-alikes' bytes" has_lookalike_bytes "$work/lookalikes.linux"

echo "bytes that make no character"
# A lead byte before a byte that cannot trail it (7F, a blank, CR) fails alone
# and the other byte stays; an unmapped pair is one character.
printf 'hq\r\nch 0 0 1 0 "a\x81\x7fb\xfc\x7fc\x9f d\x85\x40e\xeb\x40\xef\r\n' \
  >"$work/undecodable.txt"
like_linux undecodable

if [[ $kind == windows ]]; then
  echo "file names on the command line"
  # A full-width space (U+3000) and Japanese characters; and Korean ones, which
  # code page 932 lacks.
  drive_c=$WINEPREFIX/drive_c
  japanese_folder='図面　フォルダ'
  korean_folder='도면 폴더'
  mkdir -p "$drive_c/$japanese_folder" "$drive_c/$korean_folder"
  cp "$sample" "$drive_c/$japanese_folder/JWC_TEMP.TXT"
  other -q "C:\\$japanese_folder\\JWC_TEMP.TXT"
  check "$label: converts C:\\$japanese_folder\\JWC_TEMP.TXT in place" \
    same_bytes "$work/japanese.linux" "$drive_c/$japanese_folder/JWC_TEMP.TXT"
  cp "$sample" "$drive_c/$korean_folder/도면.txt"
  rm -f "$drive_c/$korean_folder/답.txt"
  other -q -o "C:\\$korean_folder\\답.txt" "C:\\$korean_folder\\도면.txt"
  check "$label: reads and writes names outside code page 932" \
    same_bytes "$work/japanese.linux" "$drive_c/$korean_folder/답.txt"

  echo "several files whose answers meet but for case"
  # Windows finds names without case: x\JWC_TEMP.TXT is x\jwc_temp.txt, and
  # two answers so named in one folder are one file. Bad usage (exit 2), and
  # nothing is written.
  mkdir -p "$work/case/x" "$work/case/y" "$work/case/a" "$work/case/b" "$work/case/out"
  cp "$sample" "$work/case/x/jwc_temp.txt"
  cp "$sample" "$work/case/y/JWC_TEMP.TXT"
  cp "$sample" "$work/case/a/JWC_TEMP.TXT"
  cp "$sample" "$work/case/b/jwc_temp.txt"
  case_files() { (cd "$work/case" && find . -exec md5sum {} + 2>/dev/null | sort; find . | sort); }
  refuses_clash() {  # refuses_clash ARGS...
    local status=0 before after
    before=$(case_files)
    other -q "$@" >/dev/null 2>"$work/case.err" || status=$?
    after=$(case_files)
    [[ $status == 2 && $before == "$after" ]] && grep -q 'Usage: tamsu-convert' "$work/case.err" ||
      { echo "    exit status $status: $(tr -d '\r' <"$work/case.err" | head -n 1)" >&2; return 1; }
  }
  check "$label: an answer that is another FILE but for case is refused" \
    refuses_clash -o 'case\x' 'case\y\JWC_TEMP.TXT' 'case\x\jwc_temp.txt'
  check "$label: two answers alike but for case are refused" \
    refuses_clash -o 'case\out' 'case\a\JWC_TEMP.TXT' 'case\b\jwc_temp.txt'
  # Alone, either is answered in the folder.
  other -q -o 'case\out' 'case\a\JWC_TEMP.TXT' 2>"$work/case.err"
  check "$label: one of them alone is answered" \
    same_bytes "$work/japanese.linux" "$work/case/out/JWC_TEMP.TXT"

  echo "devices"
  # NUL is the null device, in capitals or not: the answer and the picture go
  # into it, and no temporary is made beside it (it could never be renamed over
  # a device).
  writes_into_device() {  # writes_into_device ARGS...
    local status=0
    other -q "$@" japanese.txt 2>"$work/device.err" || status=$?
    [[ $status == 0 ]] && ! compgen -G "$work/.tamsu-*" >/dev/null ||
      { echo "    exit status $status: $(tr -d '\r' <"$work/device.err")" >&2; return 1; }
  }
  check "$label: -o NUL writes into the null device" writes_into_device -o NUL
  check "$label: --svg nul too" writes_into_device --svg nul -o answer.nul

  echo "messages"
  # Through a pipe the message is in the ANSI code page; on a console (Wine makes
  # one of a terminal) in UTF-16, which the terminal gets as UTF-8.
  message_in_pipe() {
    local status=0 text
    other "C:\\$japanese_folder\\無い.TXT" 2>"$work/message" >/dev/null || status=$?
    text=$(iconv -f CP932 -t UTF-8 "$work/message" | tr -d '\r')
    [[ $status == 1 && $text == "tamsu-convert: cannot read 'C:\\$japanese_folder\\無い.TXT'"* ]] ||
      { echo "    exit status $status, message: $text" >&2; return 1; }
  }
  summary_tail=$("$convert" -o "$work/summary.linux" "$work/japanese.txt" | sed 's/^[^:]*: //')
  message_on_console() {
    local command text loader
    loader=$(gui_wine_loader "$bits") || return 1
    command=$(printf 'cd %q && WINELOADER=%q %q %q -o %q %q' "$work" "$loader" "$loader" \
      "$program" "C:\\$korean_folder\\답.txt" "C:\\$korean_folder\\도면.txt")
    # script gives the program a terminal; the escape sequences of Wine's console are taken out.
    text=$(script -qec "$command" /dev/null </dev/null | tr -d '\r' |
      sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g')
    [[ $text == *"C:\\$korean_folder\\답.txt: $summary_tail"* ]] ||
      { echo "    the console showed: $text" >&2; return 1; }
  }
  check "$label: a message through a pipe is in code page 932" message_in_pipe
  if command -v script >/dev/null; then
    check "$label: a message on the console shows every character" message_on_console
  fi
fi

echo "$drawings generated drawings at 3, 24 and 999 divisions and by a tolerance of 0.05 mm"
# Each gets a text with the single byte 0x80 and characters whose CP932 bytes
# hold 0x5C or lie in 0x81-0x9F (ソ 表 ー ＼).
generated=$work/generated
mkdir -p "$generated"
names=()
for ((seed = 1; seed <= drawings; seed++)); do
  "$generator" --entities 120 --circle-solids 40 --ring-solids 10 --seed "$seed" \
    -o "$generated/d$seed.txt"
  printf 'ch 0 0 5 0 "\x80\x83\x5c\x95\x5c\x81\x5b\x81\x5f\x80\r\n' >>"$generated/d$seed.txt"
  names+=("generated/d$seed.txt")
done
# A number of divisions, or t and a tolerance (each solid its own number).
divisions=(3 24 999 t0.05)
division_options() {
  if [[ $1 == t* ]]; then echo "-t ${1#t}"; else echo "-n $1"; fi
}
# stride N: which drawings are answered at N divisions: every one, but under
# the emulator only every tenth at 999 divisions (there a drawing at 999 takes
# 1.3 s against 0.08 s, and the full row would take minutes).
stride() {
  if [[ $1 == 999 && ${emulator[*]:-} ]]; then echo 10; else echo 1; fi
}
# For each number of divisions, one run of the Linux program and, on every
# core, one run of the checked program, each given its share of the drawings;
# the answers of one number of divisions go into a folder of their own.
started=$SECONDS
cores=$(nproc)
answers=0
for n in "${divisions[@]}"; do
  mkdir -p "$work/linux-$n" "$work/other-$n"
  # shellcheck disable=SC2046 # the options are two words
  (cd "$work" && "$convert" -q $(division_options "$n") -o "linux-$n" "${names[@]}")
  step=$(stride "$n")
  for ((core = 0; core < cores; core++)); do
    share=()
    for ((i = core * step; i < ${#names[@]}; i += cores * step)); do share+=("${names[i]}"); done
    answers=$((answers + ${#share[@]}))
    ((${#share[@]})) || continue
    # shellcheck disable=SC2046
    other -q $(division_options "$n") -o "other-$n" "${share[@]}" 2>"$work/other-$n-$core.log" &
  done
  wait
  for log in "$work/other-$n"-*.log; do
    [[ -s $log ]] && head -n 5 "$log" | sed 's/^/    /'
  done
done
echo "  $answers answers from each build in $((SECONDS - started)) s"

# all_alike: every answer of the checked build is the Linux answer.
all_alike() {
  local seed n differing=0 shown=0 compared=0
  for n in "${divisions[@]}"; do
    for ((seed = 1; seed <= drawings; seed += $(stride "$n"))); do
      compared=$((compared + 1))
      if ! cmp -s "$work/linux-$n/d$seed.txt" "$work/other-$n/d$seed.txt"; then
        differing=$((differing + 1))
        if ((shown++ < 3)); then same_bytes "$work/linux-$n/d$seed.txt" "$work/other-$n/d$seed.txt"; fi
      fi
    done
  done
  ((compared == answers)) || { echo "    $compared answers compared, $answers made" >&2; return 1; }
  ((differing == 0)) || { echo "    $differing of $answers answers differ" >&2; return 1; }
}
every_linux_answer_has_byte_80() {
  local seed n
  for ((seed = 1; seed <= drawings; seed++)); do
    for n in "${divisions[@]}"; do has_byte_80 "$work/linux-$n/d$seed.txt" || return 1; done
  done
}
check "the Linux answers keep the single byte 0x80" every_linux_answer_has_byte_80
check "$label: $answers answers, each the Linux answer byte for byte" all_alike

finish
