# shellcheck shell=bash
# Shared by the end-to-end scripts that drive sarvek_tv on a virtual X display; sourced, never
# run. Globals it uses: APP (the sarvek_tv to start), SERVER (sarvek-demo-server), SEND_DELETE
# (x11_send_delete), WORK (a scratch folder, removed at exit), APP_PID, SERVER_PID, WINDOW, failures.

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# e2e_enter_display <with-dbus|without-dbus> <tool>... -- <the script's arguments>
# Re-runs the calling script on a 1920x1080 virtual screen (in a D-Bus session of its own when
# asked for and dbus-run-session is there) and returns at once inside that re-run. Exits with 77
# (skipped) when xvfb-run or one of the tools is missing.
e2e_enter_display() {
  [ -n "${SARVEK_E2E_DISPLAY:-}" ] && return 0
  local dbus=$1 tool
  shift
  local tools=(xvfb-run)
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    tools+=("$1")
    shift
  done
  shift
  for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  export SARVEK_E2E_DISPLAY=1
  if [ "$dbus" = with-dbus ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
}

# Inside the virtual display: Qt on X, a fresh WORK folder, and whatever still runs at exit ended.
e2e_init() {
  export QT_QPA_PLATFORM=xcb
  unset QT_QUICK_BACKEND SARVEK_FORM_FACTOR
  WORK=$(mktemp -d)
  SERVER_PID=
  APP_PID=
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}

# Ends the script: 1 when a check failed, otherwise 0 after printing $1.
e2e_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
  exit 0
}

# Starts the demo server on a free port with its files in $1; sets SERVER_PID and points the
# application at it. The server's first line names the port.
start_server() {
  # No media unless a script asks for it (E2E_SERVER_ARGS="--media <shared folder>"): making
  # it takes a minute, and these screens play nothing.
  "$SERVER" --dir "$1" --port 0 ${E2E_SERVER_ARGS:---no-media} >"$1.log" 2>&1 &
  SERVER_PID=$!
  # With media the server listens only once they are made, which the first run (or another
  # script making the same shared folder at the same time) can take minutes over.
  local port= tries=100
  case "${E2E_SERVER_ARGS:-}" in *--media*) tries=4000 ;; esac
  for _ in $(seq "$tries"); do
    port=$(sed -n 's|.*https://127.0.0.1:\([0-9]*\)/.*|\1|p' "$1.log" | head -1)
    [ -n "$port" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "FAIL: the demo server did not start"
    cat "$1.log"
    exit 1
  fi
  export SARVEK_API_HOST="127.0.0.1:$port" SARVEK_CA_CERTS="$1/ca.pem"
}

stop_server() {
  kill "$SERVER_PID" 2>/dev/null
  wait "$SERVER_PID" 2>/dev/null
  SERVER_PID=
}

# start_app <home folder> <log>: the application in the background with its data, settings and
# cache in the home folder only; sets APP_PID.
start_app() {
  mkdir -p "$1/data" "$1/config" "$1/cache"
  XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" "$APP" >"$2" 2>&1 &
  APP_PID=$!
}

stop_app() {
  kill "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=
}

# Waits up to $3 s until the file $1 holds the pattern $2.
wait_for_pattern() {
  local tenths=$(($3 * 10))
  for _ in $(seq "$tenths"); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The id of the window titled exactly "Sarvek TV", waiting up to 20 s for it.
wait_for_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --name '^Sarvek TV$' 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to 20 s until window $1 shows its first frame: the host maps it fully transparent and
# makes it opaque then.
wait_for_first_frame() {
  for _ in $(seq 200); do
    xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -q '= 4294967295$' && return 0
    sleep 0.1
  done
  return 1
}

# open_app <home folder> <log> <name>: start_app, then its window into WINDOW and its first
# frame awaited. Without a window the check fails, the application is stopped and this
# returns 1.
open_app() {
  start_app "$1" "$2"
  if ! WINDOW=$(wait_for_window); then
    fail "$3: no window"
    stop_app
    return 1
  fi
  wait_for_first_frame "$WINDOW" || fail "$3: the window never showed a frame"
  return 0
}

# Waits up to 20 s for process $1 to end and checks its exit code against $2.
expect_exit() {
  local pid=$1 wanted=$2 what=$3
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: still running"
    kill "$pid"
  fi
  wait "$pid"
  local code=$?
  [ "$code" = "$wanted" ] || fail "$what: exit code $code, expected $wanted"
}

# close_app <window> <what>: closes the window as a window manager asks for it; the application
# must end with 0.
close_app() {
  "$SEND_DELETE" "$1" || fail "$2: could not send WM_DELETE_WINDOW"
  expect_exit "$APP_PID" 0 "$2"
  APP_PID=
}

# screenshot <window> <file> <failure message>
screenshot() {
  import -window "$1" "$2" 2>/dev/null || fail "$3"
}

# The lines of log $1 where QML reported a problem; each makes the check $2 fail.
check_log() {
  if grep -E "qrc:/.*(rror|arning|not a type|Cannot|Unable|undefined)" "$1"; then
    fail "$2: QML reported problems"
  fi
}

# The crop geometry of a part of picture $1 given in percent of it: <width> <height> <left> <top>.
part_of() {
  local w h
  read -r w h < <(identify -format '%w %h' "$1")
  echo "$((w * $2 / 100))x$((h * $3 / 100))+$((w * $4 / 100))+$((h * $5 / 100))"
}

# Standard deviation (0 to 1) of the grey levels of a picture, or of a part of it given as for
# part_of.
spread_of() {
  local picture=$1
  if [ $# -gt 1 ]; then
    convert "$picture" -crop "$(part_of "$@")" +repage -colorspace Gray \
      -format '%[fx:standard_deviation]' info:
  else
    convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:
  fi
}

# colour_in <picture> <width> <height> <left> <top> <colour> <fuzz>: share (0 to 1) of the
# pixels in a part of the picture, given in percent as for part_of, within fuzz of the colour.
colour_in() {
  convert "$1" -crop "$(part_of "$1" "$2" "$3" "$4" "$5")" +repage -fuzz "$7" -fill black +opaque "$6" \
    -fill white -opaque "$6" -colorspace Gray -format '%[fx:mean]' info:
}

above() {  # above <value> <limit>
  awk -v v="$1" -v l="$2" 'BEGIN { exit !(v > l) }'
}
