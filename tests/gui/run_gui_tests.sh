#!/usr/bin/env bash
# End-to-end tests of the dialog programs: the Linux program (FLTK) and the
# 64-bit and 32-bit Windows programs under Wine in code page 932, as on a
# Japanese Windows, driven under Xvfb with xdotool as a user would. Each run
# copies the program (the Windows ones named as in the release zip), the
# exchange file and (when the case needs one) a settings file into a fresh
# folder, since both files live beside the program.
#
#   run_gui_tests.sh --convert PATH --sample PATH [--linux PATH] [--windows PATH]
#                    [--windows32 PATH] [--windows-convert PATH]
#                    [--close-helper PATH] [--screenshots DIR]
#
#   --linux PATH            the Linux program tamsu
#   --windows PATH          the 64-bit Windows program, run as tamsu64.exe
#   --windows32 PATH        the 32-bit Windows program, run as tamsu32.exe
#   --windows-convert PATH  tamsu-convert.exe, which must find code page 932
#                           under Wine before the Windows programs are run (of
#                           the 32-bit build when only --windows32 is given)
#   --convert PATH          tamsu-convert for Linux: the expected answers
#   --sample PATH           the exchange file the dialog converts; its texts
#                           should not survive a wrong code page
#   --close-helper PATH     send_close: the close request of a title bar's close button
#   --screenshots DIR       also save screenshot-linux.png, screenshot-windows.png
#                           (64-bit) and screenshot-windows32.png on a first run,
#                           and screenshot-*-tolerance.png with the tolerance chosen
#   --fault-shim PATH       the fault shim (tests/fault_shim): the Linux program then
#                           also meets an exchange file that cannot be read
#
# Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no Xvfb,
# xdotool or program to drive, or --windows32 where 32-bit programs cannot run).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=gui_lib.sh
source "$here/gui_lib.sh"

linux="" windows="" windows32="" windows_convert="" convert="" sample="" close_helper=""
screenshots="" fault_shim=""
while (($#)); do
  case $1 in
    --linux) linux=$2; shift 2 ;;
    --windows) windows=$2; shift 2 ;;
    --windows32) windows32=$2; shift 2 ;;
    --windows-convert) windows_convert=$2; shift 2 ;;
    --convert) convert=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --close-helper) close_helper=$2; shift 2 ;;
    --screenshots) screenshots=$2; shift 2 ;;
    --fault-shim) fault_shim=$2; shift 2 ;;
    *) echo "run_gui_tests.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -x $convert && -f $sample ]] || { echo "run_gui_tests.sh: --convert and --sample are required" >&2; exit 2; }
if [[ -n $windows$windows32 ]]; then
  gui_find_wine
  if [[ -z $gui_wine64 ]]; then
    echo "note: Wine (Debian's wine64) is not installed; the Windows programs are not tested"
    windows="" windows32=""
  fi
fi
# Where 32-bit programs cannot run, the 32-bit one is skipped, and said so.
skipped=""
if [[ -n $windows32 && -n $gui_no_i386 ]]; then
  skipped="$gui_no_i386: tamsu32.exe was not run"
  windows32=""
fi
if [[ -n $windows$windows32 && ! -f $windows_convert ]]; then
  echo "run_gui_tests.sh: --windows-convert is required with --windows and --windows32" >&2
  exit 2
fi
[[ -n $linux || -n $windows || -n $windows32 ]] || skip "${skipped:-no program to drive}"

# The program of each kind, the name it runs under, and its settings file.
program_path() {
  case $1 in
    windows64) echo "$windows" ;;
    windows32) echo "$windows32" ;;
    *) echo "$linux" ;;
  esac
}
program_name() {
  case $1 in
    windows64) echo tamsu64.exe ;;
    windows32) echo tamsu32.exe ;;
    *) echo tamsu ;;
  esac
}
settings_name() { local name; name=$(program_name "$1"); echo "${name%.exe}.dat"; }

same_bytes() {
  cmp -s "$1" "$2" && return 0
  echo "    $1 ($(wc -c <"$1") bytes) and $2 ($(wc -c <"$2" 2>/dev/null || echo no) bytes) differ:" >&2
  diff <(tr -d '\r' <"$1") <(tr -d '\r' <"$2" 2>/dev/null) | head -n 6 | sed 's/^/    /' >&2
  return 1
}
settings_are() { cmp -s <(printf '\xEF\xBB\xBF%s' "$2") "$1"; }
still_running() { [[ -n $gui_program_pid ]] && kill -0 "$gui_program_pid" 2>/dev/null; }
position_is() { [[ $(gui_position "$1") == "$2" ]]; }

# The answer tamsu-convert gives for the sample with these choices.
expected_answer() {  # expected_answer OUT DIVISIONS KINDS
  "$convert" -q -n "$2" -k "$3" -o "$1" "$sample"
}
# The same by a tolerance on paper; a solid may take up to 999 divisions.
expected_answer_by_tolerance() {  # expected_answer_by_tolerance OUT MILLIMETRES KINDS
  "$convert" -q -t "$2" -n 999 -k "$3" -o "$1" "$sample"
}

# prepare KIND NAME [SETTINGS]: a folder with the program, the sample as
# JWC_TEMP.TXT and, when given, the settings file's bytes (printf format).
prepare() {
  local kind=$1 name=$2 dir=$gui_tmp/$1-$2
  mkdir -p "$dir"
  cp "$(program_path "$kind")" "$dir/$(program_name "$kind")"
  cp "$sample" "$dir/JWC_TEMP.TXT"
  if (($# > 2)); then
    # shellcheck disable=SC2059
    printf "$3" >"$dir/$(settings_name "$kind")"
  fi
  echo "$dir"
}

# open_dialog KIND DIR: starts the program and waits for its window.
main_window=""
# (The time limits here and below only bound a hang: on a loaded machine a
# Wine program may take most of a minute to show its window.)
open_dialog() {
  local limit=60
  [[ $1 == windows* ]] && limit=180
  # A case that failed half-way may have left its program and windows behind.
  gui_stop_program
  gui_launch "$2" "$(program_name "$1")"
  if ! gui_wait_windows 1 "$limit"; then
    echo "  the dialog did not appear within ${limit}s ($(gui_window_count) windows named Tamsu;" \
      "program $(still_running && echo running || echo ended))" >&2
    cat "$2/program.log" >&2 2>/dev/null
    gui_stop_program
    return 1
  fi
  main_window=$(gui_windows | head -n1)
  if ! gui_focus "$main_window"; then
    echo "  the dialog did not take the keyboard focus" >&2
    gui_stop_program
    return 1
  fi
}

screenshot() {  # screenshot KIND: the dialog as it looks now
  [[ -n $screenshots ]] || return 0
  mkdir -p "$screenshots"
  local geometry x y w h name=$1
  name=${name/windows64/windows}
  geometry=$(xdotool getwindowgeometry "$main_window")
  read -r x y < <(awk '/Position:/ { split($2, p, ","); print p[1], p[2] }' <<<"$geometry")
  read -r w h < <(awk '/Geometry:/ { split($2, g, "x"); print g[1], g[2] }' <<<"$geometry")
  # +repage: the picture starts at 0,0, not at the window's place on the screen.
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$screenshots/screenshot-$name.png"
}

finish_run() {  # waits for the program to end; kills it if it does not
  if ! gui_wait_exit 120; then
    echo "  the program did not end" >&2
    kill "$gui_program_pid" 2>/dev/null
    gui_program_pid=""
    return 1
  fi
}

all_kinds=full,sector,segment,outside,ring

run_suite() {
  local kind=$1 dir
  echo "$kind program ($(program_name "$kind"))"

  # Enter on a first run converts with the defaults and stores them.
  dir=$(prepare "$kind" enter)
  if open_dialog "$kind" "$dir"; then
    check "$kind: first run opens at 50,50" position_is "$main_window" 50,50
    screenshot "$kind"
    xdotool key Return
    check "$kind: Enter ends the program" finish_run
    expected_answer "$dir/expected.txt" 24 "$all_kinds"
    check "$kind: Enter writes tamsu-convert's answer" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings after Enter" settings_are "$dir/$(settings_name "$kind")" \
      $'50\r\n50\r\n24\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0.05\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # Stored settings of an older version (eight lines): the window opens where
  # it was, with the stored choices; the next lines get their defaults.
  dir=$(prepare "$kind" stored '200\r\n150\r\n5\r\n0\r\n1\r\n0\r\n1\r\n1\r\n')
  if open_dialog "$kind" "$dir"; then
    check "$kind: opens at the stored position" position_is "$main_window" 200,150
    xdotool key Return
    check "$kind: Enter ends the program" finish_run
    expected_answer "$dir/expected.txt" 5 sector,outside,ring
    check "$kind: converts with the stored choices" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: the position comes back unchanged" settings_are "$dir/$(settings_name "$kind")" \
      $'200\r\n150\r\n5\r\n0\r\n1\r\n0\r\n1\r\n1\r\n0\r\n0.05\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # A stored position that no screen shows any more (a display unplugged):
  # the window opens fully on the screen (1024 x 768) instead.
  on_screen() {  # the whole window inside the screen
    local geometry x y w h
    geometry=$(xdotool getwindowgeometry "$1")
    read -r x y < <(awk '/Position:/ { split($2, p, ","); print p[1], p[2] }' <<<"$geometry")
    read -r w h < <(awk '/Geometry:/ { split($2, g, "x"); print g[1], g[2] }' <<<"$geometry")
    ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) && return 0
    echo "    the window is at ${x},${y}, ${w}x${h}" >&2
    return 1
  }
  dir=$(prepare "$kind" off-screen)
  printf -- '-3000\r\n5000\r\n24\r\n' >"$dir/$(settings_name "$kind")"
  if open_dialog "$kind" "$dir"; then
    check "$kind: a position off the screen opens on it" on_screen "$main_window"
    xdotool key Escape
    check "$kind: Escape ends the program" finish_run
  else
    check "$kind: dialog opens" false
  fi

  # Typing in the division box (reached by Tab, which selects its text) and
  # Enter there: 2 divisions are too few. The message says so and the dialog
  # stays open with the box selected, so that 5 typed replaces the 2.
  dir=$(prepare "$kind" typed)
  if open_dialog "$kind" "$dir"; then
    xdotool key Tab Tab Tab Tab Tab Tab Tab
    xdotool type 2
    xdotool key Return
    check "$kind: 2 typed: the message box appears" gui_wait_windows 2 60
    check "$kind: 2 typed: the dialog stays open" still_running
    check "$kind: 2 typed: nothing written" same_bytes "$sample" "$dir/JWC_TEMP.TXT"
    local message
    message=$(gui_windows | grep -vx "$main_window" | head -n1)
    if [[ -n $message ]]; then
      gui_focus "$message"
      xdotool key Return
    fi
    check "$kind: 2 typed: the message box goes" gui_wait_windows 1 60
    gui_focus "$main_window"
    xdotool type 5
    xdotool key Return
    check "$kind: 5 typed over the selected 2 ends the program" finish_run
    expected_answer "$dir/expected.txt" 5 "$all_kinds"
    check "$kind: converts with 5 divisions" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings hold 5 divisions" settings_are "$dir/$(settings_name "$kind")" \
      $'50\r\n50\r\n5\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0.05\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # Alt+D reaches the division box; blanks around the number are no error.
  dir=$(prepare "$kind" access-key)
  if open_dialog "$kind" "$dir"; then
    xdotool key alt+d
    xdotool type ' 7 '
    xdotool key Return
    check "$kind: Alt+D, ' 7 ' and Enter end the program" finish_run
    expected_answer "$dir/expected.txt" 7 "$all_kinds"
    check "$kind: ' 7 ' converts with 7 divisions" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
  else
    check "$kind: dialog opens" false
  fi

  # Alt+T chooses the tolerance and selects its box: 0.5 typed over the 0.05
  # converts each solid into as few pieces as keep within 0.5 mm on paper.
  dir=$(prepare "$kind" tolerance)
  if open_dialog "$kind" "$dir"; then
    xdotool key alt+t
    xdotool type 0.5
    xdotool key Return
    check "$kind: Alt+T, 0.5 and Enter end the program" finish_run
    expected_answer_by_tolerance "$dir/expected.txt" 0.5 "$all_kinds"
    check "$kind: converts by the tolerance 0.5" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings hold the tolerance" settings_are "$dir/$(settings_name "$kind")" \
      $'50\r\n50\r\n24\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0.5\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # A tolerance of 0 is refused with the message; the box is selected again,
  # so that 0.3 typed replaces the 0; the division box is not read.
  dir=$(prepare "$kind" tolerance-refused '40\r\n30\r\n9\r\n1\r\n1\r\n1\r\n1\r\n0\r\n1\r\n0.2\r\n')
  if open_dialog "$kind" "$dir"; then
    check "$kind: opens at the stored position (ten lines)" position_is "$main_window" 40,30
    xdotool key alt+t
    xdotool type 0
    xdotool key Return
    check "$kind: tolerance 0: the message box appears" gui_wait_windows 2 60
    check "$kind: tolerance 0: nothing written" same_bytes "$sample" "$dir/JWC_TEMP.TXT"
    local refused
    refused=$(gui_windows | grep -vx "$main_window" | head -n1)
    if [[ -n $refused ]]; then
      gui_focus "$refused"
      xdotool key Return
    fi
    check "$kind: tolerance 0: the message box goes" gui_wait_windows 1 60
    gui_focus "$main_window"
    xdotool type 0.3
    xdotool key Return
    check "$kind: 0.3 typed over the selected 0 ends the program" finish_run
    expected_answer_by_tolerance "$dir/expected.txt" 0.3 full,sector,segment,outside
    check "$kind: converts by the tolerance 0.3" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings keep the count and hold 0.3" settings_are \
      "$dir/$(settings_name "$kind")" $'40\r\n30\r\n9\r\n1\r\n1\r\n1\r\n1\r\n0\r\n1\r\n0.3\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # Stored as the tolerance, the dialog opens with it chosen; Alt+D goes back
  # to the division count and selects its box.
  dir=$(prepare "$kind" back-to-count '50\r\n50\r\n9\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0.2\r\n')
  if open_dialog "$kind" "$dir"; then
    screenshot "$kind-tolerance"
    xdotool key alt+d
    xdotool type 6
    xdotool key Return
    check "$kind: Alt+D, 6 and Enter end the program" finish_run
    expected_answer "$dir/expected.txt" 6 "$all_kinds"
    check "$kind: converts with 6 divisions" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings hold the count and keep the tolerance" settings_are \
      "$dir/$(settings_name "$kind")" $'50\r\n50\r\n6\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0.2\r\n'
  else
    check "$kind: dialog opens" false
  fi

  # Nothing to convert: OK leaves the file as Jw_cad wrote it and the dialog
  # open (its status line says why); Escape then ends it. The program reads
  # its keys in order: when 2 divisions, typed after that OK, bring up the
  # message box, the OK has been read and has left the dialog open.
  dir=$(prepare "$kind" nothing)
  printf 'hq\r\nlg0\r\nly0\r\n#\r\n 0 0 100 0\r\nci 0 0 50\r\n' >"$dir/JWC_TEMP.TXT"
  cp "$dir/JWC_TEMP.TXT" "$dir/exchange-before"
  if open_dialog "$kind" "$dir"; then
    xdotool key Return
    xdotool key alt+d
    xdotool type 2
    xdotool key Return
    check "$kind: nothing to convert: the dialog stays open for the next OK" gui_wait_windows 2 60
    check "$kind: nothing to convert: the program still runs" still_running
    check "$kind: nothing to convert: JWC_TEMP.TXT keeps its bytes" \
      same_bytes "$dir/exchange-before" "$dir/JWC_TEMP.TXT"
    local answered
    answered=$(gui_windows | grep -vx "$main_window" | head -n1)
    if [[ -n $answered ]]; then
      gui_focus "$answered"
      xdotool key Return
    fi
    check "$kind: nothing to convert: the message box goes" gui_wait_windows 1 60
    gui_focus "$main_window"
    xdotool key Escape
    check "$kind: nothing to convert: Escape ends the program" finish_run
    check "$kind: nothing to convert: still its bytes" same_bytes "$dir/exchange-before" "$dir/JWC_TEMP.TXT"
    check "$kind: nothing to convert: no settings stored" test ! -e "$dir/$(settings_name "$kind")"
  else
    check "$kind: dialog opens" false
  fi

  # Escape and the close button write nothing, whatever was changed.
  local how
  for how in Escape close-button; do
    dir=$(prepare "$kind" "cancel-$how" '120\r\n80\r\n7\r\n')
    cp "$dir/$(settings_name "$kind")" "$dir/settings-before"
    if open_dialog "$kind" "$dir"; then
      xdotool key Tab Tab space  # untick CheckBox1
      if [[ $how == Escape ]]; then
        xdotool key Escape
      elif [[ -n $close_helper ]]; then
        "$close_helper" "$main_window"
      else
        xdotool key alt+F4
      fi
      check "$kind: $how ends the program" finish_run
      check "$kind: $how keeps JWC_TEMP.TXT" same_bytes "$sample" "$dir/JWC_TEMP.TXT"
      check "$kind: $how keeps the settings file" same_bytes "$dir/settings-before" "$dir/$(settings_name "$kind")"
    else
      check "$kind: dialog opens" false
    fi
  done

  # Nothing ticked: Enter shows the message and the dialog stays; Alt+E and
  # Space tick the first box, and Enter then converts.
  dir=$(prepare "$kind" unticked '60\r\n70\r\n4\r\n0\r\n0\r\n0\r\n0\r\n0\r\n')
  if open_dialog "$kind" "$dir"; then
    xdotool key Return
    check "$kind: the message box appears" gui_wait_windows 2 60
    check "$kind: the dialog stays open" still_running
    check "$kind: nothing written yet" same_bytes "$sample" "$dir/JWC_TEMP.TXT"
    local box
    box=$(gui_windows | grep -vx "$main_window" | head -n1)
    if [[ -n $box ]]; then
      gui_focus "$box"
      xdotool key Return
    fi
    check "$kind: the message box goes" gui_wait_windows 1 60
    gui_focus "$main_window"
    xdotool key alt+e space
    xdotool key Return
    check "$kind: Enter after ticking ends the program" finish_run
    expected_answer "$dir/expected.txt" 4 full
    check "$kind: converts the ticked kind only" same_bytes "$dir/expected.txt" "$dir/JWC_TEMP.TXT"
    check "$kind: settings after the second OK" settings_are "$dir/$(settings_name "$kind")" \
      $'60\r\n70\r\n4\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0.05\r\n'
  else
    check "$kind: dialog opens" false
  fi
}

# An exchange file that is there but cannot be read (every read fails): the
# message box says so, and then nothing is written, even on OK.
run_unreadable() {
  local kind=$1 dir
  dir=$(prepare "$kind" unreadable)
  export TAMSU_FAULT=read:1:EIO:JWC_TEMP.TXT LD_PRELOAD=$(realpath "$fault_shim")
  open_dialog "$kind" "$dir"
  local opened=$?
  unset TAMSU_FAULT LD_PRELOAD
  if ((opened == 0)); then
    local box=$main_window
    check "$kind: the message box comes first" gui_wait_windows 1 60
    gui_focus "$box"
    xdotool key Return
    main_window=$(gui_wait_replaced "$box" 60)
    check "$kind: then the dialog" test -n "$main_window"
    gui_focus "$main_window"
    xdotool key Return
    check "$kind: OK ends the program" finish_run
    check "$kind: the program exits with 1" test "$gui_program_status" = 1
    check "$kind: JWC_TEMP.TXT keeps every byte" same_bytes "$sample" "$dir/JWC_TEMP.TXT"
    check "$kind: no settings are stored" test ! -e "$dir/tamsu.dat"
    check "$kind: nothing else is left" test "$(ls -A "$dir")" = "$(printf 'JWC_TEMP.TXT\nprogram.log\ntamsu')"
  else
    check "$kind: the message box appears" false
  fi
}

gui_start_x || exit 1
if [[ -n $linux ]]; then
  run_suite linux
  [[ -n $fault_shim ]] && run_unreadable linux
fi
if [[ -n $windows$windows32 ]]; then
  echo "preparing a Wine prefix in code page 932 (the first start takes a while)"
  if check "Wine runs the Windows programs in code page 932" gui_start_wine "$windows_convert"; then
    # Wine draws the title-bar buttons in the Marlett font. Debian's Wine does not
    # load the copy in its own folder (fonts-wine); one in the prefix's is loaded.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null ||
      echo "note: no Marlett font (fonts-wine): the title-bar buttons show letters"
    [[ -n $windows ]] && run_suite windows64
    [[ -n $windows32 ]] && run_suite windows32
  fi
fi

finish ${skipped:+"$skipped"}
