#!/usr/bin/env bash
# The Windows programs under Wine when the exchange file is not theirs alone:
# held open by another program (a virus scanner, a sync client) with each kind
# of sharing, read-only, or with a name near the longest allowed. Whatever
# happens, the input is never lost: each run leaves either the input byte for
# byte or the whole answer (tamsu-convert's on Linux), gives the right exit
# status and message, and leaves no temporary file beside it. Wine runs in a
# fresh prefix in the Japanese code page (932), as on a Jw_cad user's machine.
#
#   run_wine_file_tests.sh --convert PATH --sample PATH --windows-convert PATH
#                          --holder PATH [--windows PATH]
#
#   --convert PATH          tamsu-convert for Linux: the expected answers
#   --sample PATH           the exchange file (CP932) the cases start from
#   --windows-convert PATH  tamsu-convert.exe of a MinGW build
#   --holder PATH           hold_file.exe: holds a file open with a chosen sharing
#   --windows PATH          tamsu.exe: also drive the dialog under Xvfb
#
# Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no Wine,
# Xvfb, xdotool or localedef).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../gui/gui_lib.sh
source "$here/../gui/gui_lib.sh"

convert="" sample="" windows_convert="" holder="" windows=""
while (($#)); do
  case $1 in
    --convert) convert=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --windows-convert) windows_convert=$2; shift 2 ;;
    --holder) holder=$2; shift 2 ;;
    --windows) windows=$2; shift 2 ;;
    *) echo "run_wine_file_tests.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -x $convert && -f $sample && -f $windows_convert && -f $holder && ( -z $windows || -f $windows ) ]] || {
  echo "run_wine_file_tests.sh: --convert, --sample, --windows-convert and --holder must name files (and --windows, when given)" >&2
  exit 2
}

for tool in wineserver Xvfb xdotool localedef; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
gui_find_wine
[[ -n $gui_wine64 ]] || skip "Wine (Debian's wine64) is not installed"


gui_start_x || exit 1
# The ANSI code page is 932 only in a Japanese locale, built here so that the
# run depends on no locale installed on the machine.
mkdir -p "$gui_tmp/locales"
localedef -i ja_JP -f UTF-8 "$gui_tmp/locales/ja_JP.UTF-8" 2>/dev/null
# (The shell itself cannot take a locale from LOCPATH and would say so.)
{ export LOCPATH=$gui_tmp/locales LC_ALL=ja_JP.UTF-8; } 2>/dev/null
unset LC_CTYPE
locale charmap 2>/dev/null | grep -qx UTF-8 || skip "localedef could not build ja_JP.UTF-8"
echo "preparing a Wine prefix (the first start takes a while)"
gui_start_wine

"$convert" -q -o "$gui_tmp/answer.txt" "$sample" ||
  { echo "  FAIL  tamsu-convert for Linux gives no answer for $sample"; exit 1; }

# Every message below depends on the code page: without 932 nothing else is
# worth checking. (Wine's output goes to files, never into a pipe: the
# services Wine starts with the first program would hold a pipe open.)
code_page_is_932() {
  (cd "$gui_tmp" && gui_wine_program "$windows_convert" --info "$(basename "$sample")" >info.log 2>&1)
  grep -qx 'encoding: cp932' <(tr -d '\r' <"$gui_tmp/info.log") ||
    { echo "    --info says: $(tr -d '\r' <"$gui_tmp/info.log" | head -n1)" >&2; return 1; }
}
cp "$sample" "$gui_tmp/$(basename "$sample")"
check "Wine reads an ANSI file in code page 932" code_page_is_932
((failed == 0)) || finish

# ----- Another program holding the file ------------------------------------

# hold SHARING CASE FILE: starts hold_file.exe on CASE/files/FILE and waits
# until it holds the file. Its signal files lie beside files/, not in it.
holder_pid=""
hold() {
  local sharing=$1 case_dir=$2 file=$3 i
  local loader
  loader=$(gui_wine_loader "$(gui_pe_bits "$holder")") || return 1
  (cd "$case_dir/files" && WINELOADER=$loader exec "$loader" "$holder" "$sharing" "$file" \
    '..\held' '..\release' >"$case_dir/holder.log" 2>&1) &
  holder_pid=$!
  for ((i = 0; i < 1800; i++)); do
    [[ -e $case_dir/held ]] && return 0
    kill -0 "$holder_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "    hold_file did not take $file: $(tr -d '\r' <"$case_dir/holder.log")" >&2
  return 1
}

# release CASE: lets the holder close the file (a file deleted while it was
# held with delete sharing goes only then) and waits for it to end.
release() {
  local case_dir=$1 i status
  : >"$case_dir/release"
  for ((i = 0; i < 1800; i++)); do
    if ! kill -0 "$holder_pid" 2>/dev/null; then
      wait "$holder_pid"
      status=$?
      holder_pid=""
      ((status == 0)) || echo "    hold_file: $(tr -d '\r' <"$case_dir/holder.log")" >&2
      return "$status"
    fi
    sleep 0.1
  done
  echo "    hold_file did not let go" >&2
  return 1
}

# ----- The checks -----------------------------------------------------------

# is_input FILE / is_answer FILE: byte for byte the sample / Linux's answer.
is_input() { cmp -s "$sample" "$1" || { describe "$1" input; return 1; }; }
is_answer() { cmp -s "$gui_tmp/answer.txt" "$1" || { describe "$1" answer; return 1; }; }
describe() {
  if [[ -e $1 ]]; then
    echo "    $(basename "$1") is not the $2: $(wc -c <"$1") bytes, first line $(head -n1 "$1" | tr -d '\r')" >&2
  else
    echo "    $(basename "$1") is gone" >&2
  fi
}

# only_file DIR NAME: the folder holds that file and nothing else (no
# temporary, whatever its name).
only_file() {
  local listing
  listing=$(LC_ALL=C ls -A "$1")
  [[ $listing == "$2" ]] || { echo "    the folder holds: $(tr '\n' ' ' <<<"$listing")" >&2; return 1; }
}

status_is() {  # status_is WANT GOT
  [[ $2 == "$1" ]] || { echo "    exit status $2" >&2; return 1; }
}

says() {  # says TEXT LOG
  grep -qF -- "$1" "$2" || { echo "    said: $(tr -d '\r' <"$2")" >&2; return 1; }
}

# The attribute column of Wine's attrib for FILE holds R.
read_only_attribute() {
  (cd "$(dirname "$1")" && gui_wine 64 cmd /c attrib "$(basename "$1")" >"$gui_tmp/attrib.log" 2>&1)
  local line
  line=$(tr -d '\r' <"$gui_tmp/attrib.log")
  [[ ${line:0:12} == *R* ]] || { echo "    attrib: $line" >&2; return 1; }
}

# ----- tamsu-convert.exe ----------------------------------------------------

# A name of 250 bytes: the temporary's name must fit wherever this one does.
long_name=$(printf 'J%.0s' {1..242})_250.TXT

# name|setup|file|status|message|afterwards
#   setup: hold-SHARING (hold_file.exe holds the file), read-only, or plain
#   status: the exit status; "either": 0 with the whole answer, or 1 with the
#     input byte for byte and a message that says so
#   afterwards: input (byte for byte) or answer (the whole answer)
cases=(
  "held without sharing|hold-none|JWC_TEMP.TXT|1|cannot read 'JWC_TEMP.TXT'|input"
  "held with read and write sharing|hold-read-write|JWC_TEMP.TXT|1|JWC_TEMP.TXT is unchanged|input"
  "held with delete sharing|hold-read-write-delete|JWC_TEMP.TXT|either||"
  "read-only attribute|read-only|JWC_TEMP.TXT|1|is read-only|input"
  "a name of 250 bytes|plain|$long_name|0||answer"
)

echo "tamsu-convert.exe"
case_number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name setup file want message afterwards <<<"$entry"
  case_dir=$gui_tmp/convert-$((++case_number))
  mkdir -p "$case_dir/files"
  target=$case_dir/files/$file
  cp "$sample" "$target"

  held=""
  case $setup in
    hold-*)
      if ! hold "${setup#hold-}" "$case_dir" "$file"; then
        check "$name: hold_file holds the file" false
        continue
      fi
      held=1
      ;;
    read-only)
      (cd "$case_dir/files" && gui_wine 64 cmd /c attrib +r "$file" >/dev/null 2>&1)
      check "$name: attrib +r sets the attribute" read_only_attribute "$target"
      ;;
  esac

  (cd "$case_dir/files" &&
    gui_wine_program "$windows_convert" "$file" >"$case_dir/stdout" 2>"$case_dir/stderr")
  status=$?
  if [[ -n $held ]]; then
    check "$name: hold_file held the file throughout" release "$case_dir"
  fi

  if [[ $want == either ]]; then
    check "$name: exit status 0 or 1" status_is "$((status == 1 ? 1 : 0))" "$status"
    if ((status == 1)); then
      message="JWC_TEMP.TXT is unchanged"
      afterwards=input
    else
      afterwards=answer
    fi
  else
    check "$name: exit status $want" status_is "$want" "$status"
  fi
  if [[ -n $message ]]; then
    check "$name: the message says \"$message\"" says "$message" "$case_dir/stderr"
  fi
  if [[ $afterwards == input ]]; then
    check "$name: the file is unchanged" is_input "$target"
  else
    check "$name: the file holds the whole answer" is_answer "$target"
  fi
  check "$name: nothing else is left in the folder" only_file "$case_dir/files" "$file"
  if [[ $setup == read-only ]]; then
    check "$name: the file is still read-only" read_only_attribute "$target"
  fi
done

# ----- tamsu.exe ------------------------------------------------------------

if [[ -z $windows ]]; then
  echo "note: no --windows: the dialog is not driven"
  finish
fi

# The exchange file held without sharing cannot be read: the dialog shows why
# before it opens, then writes nothing whatever is pressed, and ends with 1.
# The holder lets go as soon as the message is up, so that a write on OK would
# succeed: only the dialog itself can keep the host's selection.
echo "tamsu.exe"
case_dir=$gui_tmp/dialog-unreadable
mkdir -p "$case_dir/files"
cp "$windows" "$case_dir/files/tamsu.exe"
cp "$sample" "$case_dir/files/JWC_TEMP.TXT"
title="Tamsu－円ソリッド→三角ソリッド変換"

window_named() {  # window_named WINDOW TITLE
  local got
  got=$(xdotool getwindowname "$1" 2>/dev/null)
  [[ $got == "$2" ]] || { echo "    the window is named '$got'" >&2; return 1; }
}

# program_ends SECONDS: waits for the dialog program and keeps its status.
program_status=""
program_ends() {
  local i
  for ((i = 0; i < $1 * 20; i++)); do
    if ! kill -0 "$gui_program_pid" 2>/dev/null; then
      wait "$gui_program_pid"
      program_status=$?
      gui_program_pid=""
      return 0
    fi
    sleep 0.05
  done
  echo "    the program did not end" >&2
  return 1
}

if hold none "$case_dir" JWC_TEMP.TXT; then
  gui_launch "$case_dir/files" tamsu.exe
  if gui_wait_windows 1 180; then
    box=$(gui_windows | head -n1)
    check "dialog: the message box is titled $title" window_named "$box" "$title"
    check "dialog: hold_file held the file until the message" release "$case_dir"
    check "dialog: nothing written while the message is shown" is_input "$case_dir/files/JWC_TEMP.TXT"
    gui_focus "$box"
    xdotool key Return
    dialog=$(gui_wait_replaced "$box" 120)
    check "dialog: the dialog opens after the message box" test -n "$dialog"
    if [[ -n $dialog ]]; then
      gui_focus "$dialog"
      xdotool key Return  # OK, the default button
    fi
    check "dialog: OK ends the program" program_ends 120
    check "dialog: exit status 1" status_is 1 "$program_status"
  else
    check "dialog: the message box appears ($(gui_window_count) windows named Tamsu)" false
    release "$case_dir"
  fi
  check "dialog: JWC_TEMP.TXT is unchanged" is_input "$case_dir/files/JWC_TEMP.TXT"
  check "dialog: no settings and no temporary written" only_file "$case_dir/files" \
    "$(printf '%s\n' JWC_TEMP.TXT program.log tamsu.exe)"
else
  check "dialog: hold_file holds JWC_TEMP.TXT" false
fi

finish
