# Shared by the GUI and Wine scripts: a private X server, a private Wine prefix
# in code page 932, starting a dialog program in a folder of its own, waiting
# for its windows by name with time limits.
# Source it; call gui_start_x (and gui_start_wine for the Windows programs) first.

gui_tmp=""
gui_xvfb_pid=""
gui_wine_started=""
gui_program_pid=""

# Named checks, counted: `check NAME COMMAND...` runs one, prints ok or FAIL
# and returns the command's success.
passed=0
failed=0
check() {  # check NAME COMMAND...: one named check
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok    $name"
  else
    failed=$((failed + 1))
    echo "  FAIL  $name"
    return 1
  fi
}

# skip REASON: the script cannot run here; 77 is ctest's skip status.
skip() {
  echo "SKIP: $*"
  exit 77
}

# finish [SKIP-REASON]: prints the counts and ends the script: 1 when a check
# failed, else skipped when a reason says the rest could not run, else 0.
finish() {
  echo "$passed passed, $failed failed"
  ((failed == 0)) || exit 1
  if (($#)); then skip "$*"; fi
  exit 0
}

gui_cleanup() {
  if [[ -n $gui_program_pid ]] && kill -0 "$gui_program_pid" 2>/dev/null; then
    kill "$gui_program_pid" 2>/dev/null || true
  fi
  if [[ -n $gui_wine_started ]]; then
    wineserver -k 2>/dev/null || true
  fi
  if [[ -n $gui_xvfb_pid ]]; then
    kill "$gui_xvfb_pid" 2>/dev/null || true
    wait "$gui_xvfb_pid" 2>/dev/null || true
  fi
  if [[ -n $gui_tmp && -d $gui_tmp ]]; then
    rm -rf "$gui_tmp"
  fi
}

# Seconds since the epoch with microseconds.
gui_now() { printf '%s' "${EPOCHREALTIME/,/.}"; }

# The scratch folder gui_tmp, removed with everything else on exit.
gui_make_tmp() {
  [[ -n $gui_tmp ]] && return 0
  gui_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamsu-gui.XXXXXX")
  trap gui_cleanup EXIT
}

# Starts Xvfb on a free display and exports DISPLAY.
gui_start_x() {
  gui_make_tmp
  local fifo=$gui_tmp/display
  : >"$fifo"
  # -noreset: by default the server resets whenever its last client leaves,
  # and a program started in that moment cannot open the display (13 of 300
  # connections in a row failed so here); the tests start one after another.
  # -r: no auto-repeat. xdotool presses a key and releases it 12 ms later; on
  # a loaded machine it may get the processor back only after the server's
  # repeat delay (660 ms), and the program then sees the key repeated: "55"
  # for a 5, a second Enter that dismisses the message box it just brought up.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -r 3>"$fifo" >"$gui_tmp/xvfb.log" 2>&1 &
  gui_xvfb_pid=$!
  local i
  for ((i = 0; i < 600; i++)); do
    if [[ -s $fifo ]]; then
      export DISPLAY=":$(head -n1 "$fifo")"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$gui_tmp/xvfb.log" >&2
  return 1
}

# Exports a Japanese locale, LC_ALL=ja_JP.UTF-8, built privately into a
# LOCPATH folder when the system has none. Wine takes the ANSI code page from
# the locale: 932 only when the C library knows ja_JP; LANG alone, or a locale
# the system lacks, silently gives code page 1252.
gui_japanese_locale() {
  gui_make_tmp
  unset LC_CTYPE
  if ! LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8; then
    command -v localedef >/dev/null || { echo "  no localedef to build ja_JP.UTF-8" >&2; return 1; }
    mkdir -p "$gui_tmp/locales"
    localedef -i ja_JP -f UTF-8 "$gui_tmp/locales/ja_JP.UTF-8" >/dev/null 2>&1
    export LOCPATH=$gui_tmp/locales
    LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8 ||
      { echo "  localedef could not build ja_JP.UTF-8" >&2; return 1; }
  fi
  # Bash itself cannot see LOCPATH and says so; the programs it starts can.
  { export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8; } 2>/dev/null
}

# ----- Wine: which loader runs which program ---------------------------------
# Debian's `wine` script always starts the 32-bit loader once wine32 is
# installed, and that loader hands 64-bit programs on to the 64-bit one. A
# kernel built or started without IA-32 emulation (common in virtual machines
# and containers) runs no 32-bit program at all: there the 32-bit loader cannot
# start and, through the script, neither can the 64-bit programs. So every
# program is started here by the loader of its own bitness, and Wine's own
# programs (wineboot, reg, cmd, winepath) by the 64-bit one. Found once:
#   gui_wine64   the 64-bit loader ("" when there is none)
#   gui_wine32   the 32-bit loader, "" when it is missing or cannot run here
#   gui_no_i386  why 32-bit Windows programs cannot run here ("" when they can)
# TAMSU_TEST_NO_I386=1 takes the 32-bit loader away, as such a kernel would, so
# that the tests' fallback can be tried on any machine.
gui_wine64=""
gui_wine32=""
gui_no_i386=""
gui_wine_found=""
gui_find_wine() {
  [[ -n $gui_wine_found ]] && return 0
  gui_wine_found=1
  local dir=/usr/lib/wine output status=0
  if [[ -x $dir/wine64 ]]; then
    gui_wine64=$dir/wine64
  else
    gui_wine64=$(command -v wine64 || true)
  fi
  if [[ -x $dir/wine ]]; then
    gui_wine32=$dir/wine
  else
    # Elsewhere `wine` may be the 32-bit loader itself, not a script.
    gui_wine32=$(command -v wine || true)
    [[ -n $gui_wine32 ]] && file -bL "$gui_wine32" 2>/dev/null | grep -q 'ELF 32-bit' ||
      gui_wine32=""
  fi
  if [[ ${TAMSU_TEST_NO_I386:-} == 1 ]]; then
    gui_no_i386="TAMSU_TEST_NO_I386=1 stands in for a kernel that runs no 32-bit programs"
  elif [[ -z $gui_wine32 ]]; then
    gui_no_i386="32-bit Wine (Debian's wine32:i386) is not installed"
  else
    # Run by the shell itself: through execvp (timeout, env) a program the
    # kernel cannot run would be handed to /bin/sh as a script.
    output=$("$gui_wine32" --version 2>&1) || status=$?
    if ((status == 126)) || [[ $output == *"Exec format error"* ]]; then
      gui_no_i386="this machine's kernel runs no 32-bit programs"
    elif ((status != 0)); then
      gui_no_i386="the 32-bit Wine loader does not start (exit $status: ${output%%$'\n'*})"
    fi
  fi
  [[ -n $gui_no_i386 ]] && gui_wine32=""
  return 0
}

# gui_pe_bits PROGRAM: 64 or 32, the bitness of a Windows program, read from
# the machine field of its PE header.
gui_pe_bits() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [[ -n $offset ]] || return 1
  machine=$(od -An -tx1 -j$((offset + 4)) -N2 "$1" | tr -d ' ')
  case $machine in
    6486) echo 64 ;;
    4c01) echo 32 ;;
    *) return 1 ;;
  esac
}

# gui_wine_loader BITS [PROGRAM]: prints the loader of BITS bits, or says why
# there is none and fails with 126. (Call gui_find_wine first in the calling
# shell.)
gui_wine_loader() {
  local program=${2:-a $1-bit program}
  if [[ $1 == 32 && -n $gui_wine32 ]]; then
    echo "$gui_wine32"
  elif [[ $1 == 64 && -n $gui_wine64 ]]; then
    echo "$gui_wine64"
  elif [[ $1 == 32 && $gui_no_i386 == "this machine's kernel"* ]]; then
    echo "Wine could not start $program: exec format error; $gui_no_i386" >&2
    return 126
  elif [[ $1 == 32 ]]; then
    echo "Wine could not start $program: $gui_no_i386" >&2
    return 126
  else
    echo "Wine could not start $program: there is no 64-bit Wine loader (Debian's wine64)" >&2
    return 126
  fi
}

# gui_wine BITS PROGRAM ARGS...: runs PROGRAM (a path, or one of Wine's own
# programs by name) through the loader of BITS bits; exit status 126, with a
# message, when that loader cannot run here.
gui_wine() {
  gui_find_wine
  local loader
  loader=$(gui_wine_loader "$1" "$(basename "$2")") || return
  shift
  WINELOADER=$loader "$loader" "$@"
}

# gui_wine_program PROGRAM ARGS...: runs a Windows program through the loader
# of its own bitness.
gui_wine_program() {
  local bits
  bits=$(gui_pe_bits "$1") || { echo "$1 is not a Windows program" >&2; return 126; }
  gui_wine "$bits" "$@"
}

# gui_skip_32_bit WHAT: on a machine where 32-bit Windows programs cannot run,
# says in one line that WHAT was not run and ends the script as skipped.
gui_skip_32_bit() {
  gui_find_wine
  [[ -z $gui_no_i386 ]] && return 0
  skip "$gui_no_i386: $* not run"
}

# gui_start_wine [TAMSU_CONVERT_EXE]: a fresh private Wine prefix in code page
# 932, as on a Japanese Windows. Wine draws the window frames itself (there is
# no window manager), and the UI fonts fall back to IPAGothic for Japanese.
# With TAMSU_TEST_WINE_TEMPLATE set to a folder, the prefix is booted there
# once and copied for every later run (booting takes 20 s and more, a copy
# about one). With TAMSU_CONVERT_EXE, fails unless it reports code page 932.
gui_start_wine() {
  gui_make_tmp
  gui_japanese_locale || return 1
  gui_find_wine
  [[ -n $gui_wine64 ]] || { echo "  Wine could not start: there is no 64-bit Wine loader (Debian's wine64)" >&2; return 1; }
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  gui_wine_started=1
  export WINEPREFIX=$gui_tmp/wineprefix
  if [[ -n ${TAMSU_TEST_WINE_TEMPLATE:-} ]]; then
    gui_wine_template "$TAMSU_TEST_WINE_TEMPLATE" || return 1
    gui_copy_prefix "$TAMSU_TEST_WINE_TEMPLATE/prefix" "$WINEPREFIX" || return 1
  else
    gui_boot_prefix "$WINEPREFIX" || return 1
  fi
  wineserver -p  # stays up between the runs
  if (($#)); then gui_check_code_page "$1" || return 1; fi
}

# gui_boot_prefix DIR: boots a new prefix in DIR and sets it up; its
# wineserver has ended when this returns.
gui_boot_prefix() {
  local WINEPREFIX=$1 status=0
  export WINEPREFIX
  gui_wine 64 wineboot.exe -i >"$gui_tmp/wineboot.log" 2>&1 || status=$?
  # The registry reaches the disk when the wineserver ends.
  wineserver -w
  if ((status != 0)) || [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "  Wine could not prepare a prefix (wineboot exit $status):" \
      "$(grep -v '^\s*$' "$gui_tmp/wineboot.log" | tail -n1)" >&2
    wineserver -k 2>/dev/null
    return 1
  fi
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  local face
  gui_wine 64 reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' 'MS UI Gothic'; do
    gui_wine 64 reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
  done
  wineserver -w
}

# gui_wine_template DIR: DIR/prefix, a booted prefix for this Wine, made when
# it is missing or was made by another Wine. Runs one at a time.
gui_wine_template() {
  local dir=$1 stamp
  mkdir -p "$dir"
  # A prefix booted where 32-bit programs cannot run lacks their part.
  stamp="$("$gui_wine64" --version 2>&1) $(stat -c %Y "$gui_wine64") locale ja_JP.UTF-8"
  stamp+=" 32-bit:${gui_wine32:+yes}"
  (
    flock 9
    [[ -d $dir/prefix && $(cat "$dir/stamp" 2>/dev/null) == "$stamp" ]] && exit 0
    echo "  booting a Wine prefix for the tests (once, in $dir)" >&2
    rm -rf "$dir/prefix" "$dir/prefix.new" "$dir/stamp"
    gui_boot_prefix "$dir/prefix.new" || exit 1
    mv "$dir/prefix.new" "$dir/prefix" && printf '%s' "$stamp" >"$dir/stamp"
  ) 9>"$dir/lock"
}

# gui_copy_prefix FROM TO: a prefix of its own from the template. Wine's
# programs and libraries (a gigabyte, never written) are linked, not copied,
# where the file system allows it; the registry, the .ini files and the
# user's folder, which Wine rewrites, are copied.
gui_copy_prefix() {
  local from=$1 to=$2 file
  if ! cp -al "$from" "$to" 2>/dev/null; then
    rm -rf "$to"
    cp -a "$from" "$to" || return 1
    return 0
  fi
  while IFS= read -r -d '' file; do
    cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file" || return 1
  done < <(find "$to" -type f \( -name '*.reg' -o -iname '*.ini' -o -path "$to/drive_c/users/*" \) -print0)
}

# gui_check_code_page TAMSU_CONVERT_EXE: the Windows programs run in code page
# 932: tamsu-convert.exe reads a file without byte-order mark as cp932. (Its
# output goes to files: Wine's own processes, started with it, would hold a
# pipe open.) Only its standard output is read for the answer: those processes
# write to the same error output, and on a loaded machine one of them may say
# it crashed before the program has said anything. A program that does not
# start at all is reported as such.
gui_check_code_page() {
  local info error program status=0
  printf 'hq\r\n' >"$gui_tmp/code-page.txt"
  program=$(realpath "$1")
  (cd "$gui_tmp" && gui_wine_program "$program" --info code-page.txt >code-page.out 2>code-page.err) ||
    status=$?
  info=$(tr -d '\r' <"$gui_tmp/code-page.out" | head -n1)
  [[ $info == "encoding: cp932" ]] && return 0
  if [[ $info != "encoding: "* ]]; then
    error=$(tr -d '\r' <"$gui_tmp/code-page.err" | grep -v '^\s*$' | head -n1)
    if grep -q 'Exec format error' "$gui_tmp/code-page.err"; then
      echo "  Wine could not start $(basename "$program"): exec format error;" \
        "this kernel runs no 32-bit programs" >&2
    elif ((status == 126)); then
      echo "  $error" >&2
    else
      echo "  Wine could not start $(basename "$program") (exit $status): '$info'; it said '$error'" >&2
    fi
    return 1
  fi
  echo "  Wine runs the Windows programs in the wrong code page: '$info'," \
    "not 'encoding: cp932'" >&2
  return 1
}

# The visible windows whose name starts with "Tamsu", one id a line.
gui_windows() { xdotool search --onlyvisible --name '^Tamsu' 2>/dev/null || true; }

gui_window_count() { gui_windows | grep -c . || true; }

# gui_wait_windows N SECONDS: waits until exactly N such windows are visible.
gui_wait_windows() {
  local want=$1 limit=$2 start
  start=$(gui_now)
  while true; do
    [[ $(gui_window_count) -eq $want ]] && return 0
    if awk -v s="$start" -v n="$(gui_now)" -v l="$limit" 'BEGIN { exit !(n - s > l) }'; then
      return 1
    fi
    sleep 0.05
  done
}

# gui_wait_replaced WINDOW SECONDS: waits until WINDOW (a message box shown
# before the dialog) is gone and another window named Tamsu is the only one,
# and prints its id. Counting windows alone would take the box, still shown,
# for the dialog.
gui_wait_replaced() {
  local window=$1 limit=$2 start windows
  start=$(gui_now)
  while true; do
    windows=$(gui_windows)
    if [[ $windows =~ ^[0-9]+$ && $windows != "$window" ]]; then
      echo "$windows"
      return 0
    fi
    if awk -v s="$start" -v n="$(gui_now)" -v l="$limit" 'BEGIN { exit !(n - s > l) }'; then
      return 1
    fi
    sleep 0.05
  done
}

# gui_wait_exit SECONDS: waits until the started program has ended; its exit
# status is then in gui_program_status.
gui_program_status=""
gui_wait_exit() {
  local limit=$1 i
  for ((i = 0; i < limit * 20; i++)); do
    if ! kill -0 "$gui_program_pid" 2>/dev/null; then
      gui_program_status=0
      wait "$gui_program_pid" 2>/dev/null || gui_program_status=$?
      gui_program_pid=""
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# gui_launch DIR PROGRAM: starts the program copied into DIR (a name ending
# in .exe under Wine) with DIR as its working folder.
gui_launch() {
  local dir=$1 program=$2
  if [[ $program == *.exe ]]; then
    local bits loader
    gui_find_wine
    bits=$(gui_pe_bits "$dir/$program") &&
      loader=$(gui_wine_loader "$bits" "$program" 2>"$dir/program.log") ||
      loader=false
    (cd "$dir" && WINELOADER=$loader exec "$loader" "$program" >>"$dir/program.log" 2>&1) &
  else
    (cd "$dir" && exec "./$program" >"$dir/program.log" 2>&1) &
  fi
  gui_program_pid=$!
}

# Gives the keyboard focus to window $1 and waits until it has it. Keys sent
# from then on wait in the program's queue until it reads them: a window is
# mapped only once its program has set it up, so no wait for a first paint is
# needed. (The time limit only bounds a hang.)
gui_focus() { timeout 60 xdotool windowfocus --sync "$1" >/dev/null 2>&1; }

# gui_stop_program: ends the started program when it still runs (a case that
# failed half-way) and waits until no window named Tamsu is left, so that the
# next case starts alone.
gui_stop_program() {
  if [[ -n $gui_program_pid ]]; then
    kill "$gui_program_pid" 2>/dev/null
    wait "$gui_program_pid" 2>/dev/null
    gui_program_pid=""
  fi
  gui_wait_windows 0 60
}

# "X,Y" of window $1 on the screen.
gui_position() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ { split($2, p, ","); print p[1] "," p[2] }'
}
