# Shared by the GUI scripts: a private X server, starting a dialog program in a
# folder of its own, waiting for its windows by name with time limits.
# Source it; call gui_start_x (and gui_start_wine for the Windows program) first.

gui_tmp=""
gui_xvfb_pid=""
gui_wine_started=""
gui_program_pid=""

# Named checks, counted: `check NAME COMMAND...` runs one and prints ok or FAIL.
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
  fi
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

# Starts Xvfb on a free display and exports DISPLAY.
gui_start_x() {
  gui_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamsu-gui.XXXXXX")
  trap gui_cleanup EXIT
  local fifo=$gui_tmp/display
  : >"$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$gui_tmp/xvfb.log" 2>&1 &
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

# A private Wine prefix: Wine draws the window frames itself (there is no
# window manager), and the UI fonts fall back to IPAGothic for Japanese.
gui_start_wine() {
  export WINEPREFIX=$gui_tmp/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ja_JP.UTF-8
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

# gui_launch KIND DIR: starts the program copied into DIR ("linux": ./tamsu,
# "windows": wine tamsu.exe) with DIR as its working folder.
gui_launch() {
  local kind=$1 dir=$2
  if [[ $kind == windows ]]; then
    (cd "$dir" && exec wine tamsu.exe >"$dir/program.log" 2>&1) &
  else
    (cd "$dir" && exec ./tamsu >"$dir/program.log" 2>&1) &
  fi
  gui_program_pid=$!
}

# Gives the keyboard focus to window $1 and waits until it has it.
gui_focus() { timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1; }

# "X,Y" of window $1 on the screen.
gui_position() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ { split($2, p, ","); print p[1] "," p[2] }'
}
