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
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >"$gui_tmp/xvfb.log" 2>&1 &
  gui_xvfb_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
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

# gui_start_wine [TAMSU_CONVERT_EXE]: a fresh private Wine prefix in code page
# 932, as on a Japanese Windows (a prefix made before 32-bit Wine was
# installed could not run the 32-bit programs). Wine draws the window frames
# itself (there is no window manager), and the UI fonts fall back to IPAGothic
# for Japanese. With TAMSU_CONVERT_EXE, fails unless it reports code page 932.
gui_start_wine() {
  gui_make_tmp
  gui_japanese_locale || return 1
  export WINEPREFIX=$gui_tmp/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  gui_wine_started=1
  wineboot -i >"$gui_tmp/wineboot.log" 2>&1 || true
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  local face
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' 'MS UI Gothic'; do
    wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1
  done
  wineserver -w
  wineserver -p  # stays up between the runs
  if (($#)); then gui_check_code_page "$1" || return 1; fi
}

# gui_check_code_page TAMSU_CONVERT_EXE: the Windows programs run in code page
# 932: tamsu-convert.exe reads a file without byte-order mark as cp932. (Its
# output goes to a file: Wine's own processes, started with it, would hold a
# pipe open.)
gui_check_code_page() {
  local info program
  printf 'hq\r\n' >"$gui_tmp/code-page.txt"
  program=$(realpath "$1")
  (cd "$gui_tmp" && wine "$program" --info code-page.txt >code-page.out 2>&1)
  info=$(tr -d '\r' <"$gui_tmp/code-page.out" | head -n1)
  [[ $info == "encoding: cp932" ]] && return 0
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
    (cd "$dir" && exec wine "$program" >"$dir/program.log" 2>&1) &
  else
    (cd "$dir" && exec "./$program" >"$dir/program.log" 2>&1) &
  fi
  gui_program_pid=$!
}

# Gives the keyboard focus to window $1 and waits until it has it.
gui_focus() { timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1; }

# "X,Y" of window $1 on the screen.
gui_position() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ { split($2, p, ","); print p[1] "," p[2] }'
}
