#!/usr/bin/env bash
# The main road of sarvek_tv on a virtual X display against the demo server, from a fresh user
# folder: the splash, the language chooser, a language picked with the arrow keys and OK, the
# home screen in that language's direction; then a second start with the server stopped, where
# the home screen comes from the stored front page straight after the splash. Once for Chinese
# and once for Uyghur. The screenshots stay in <out folder> for a person to look at.
# Usage: mainroad_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")

if [ -z "${SARVEK_E2E_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool xprop import convert identify; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  export SARVEK_E2E_DISPLAY=1
  if command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
  fi
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
unset QT_QUICK_BACKEND SARVEK_FORM_FACTOR
WORK=$(mktemp -d)
SERVER_PID=
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Starts the demo server in $1; sets SERVER_PID and points the application at it.
start_server() {
  "$SERVER" --dir "$1" --port 0 >"$1.log" 2>&1 &
  SERVER_PID=$!
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's|.*https://127.0.0.1:\([0-9]*\)/.*|\1|p' "$1.log" | head -1)
    [ -n "$port" ] && break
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

# The host maps its window fully transparent and makes it opaque with the first frame.
wait_for_first_frame() {
  for _ in $(seq 200); do
    xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -q '= 4294967295$' && return 0
    sleep 0.1
  done
  return 1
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

# Waits up to 20 s for process $1 to end and checks that it ended with 0.
expect_clean_exit() {
  local pid=$1 what=$2
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: still running after the close request"
    kill "$pid"
  fi
  wait "$pid"
  local code=$?
  [ "$code" = 0 ] || fail "$what: exit code $code, expected 0"
}

# Standard deviation (0 to 1) of the grey levels of a picture, or of a part of it given in
# percent of the picture: <width> <height> <left> <top>.
spread_of() {
  local picture=$1
  if [ $# -gt 1 ]; then
    local w h
    read -r w h < <(identify -format '%w %h' "$picture")
    local part="$((w * $2 / 100))x$((h * $3 / 100))+$((w * $4 / 100))+$((h * $5 / 100))"
    convert "$picture" -crop "$part" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:
  else
    convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:
  fi
}

above() {  # above <value> <limit>
  awk -v v="$1" -v l="$2" 'BEGIN { exit !(v > l) }'
}

# Share (0 to 1) of the pixels in a part of a picture, given in percent as for spread_of, that
# have the menu's highlight colour.
highlight_in() {
  local picture=$1 w h
  read -r w h < <(identify -format '%w %h' "$picture")
  local part="$((w * $2 / 100))x$((h * $3 / 100))+$((w * $4 / 100))+$((h * $5 / 100))"
  convert "$picture" -crop "$part" +repage -fuzz 12% -fill black +opaque '#FF6E40' \
    -fill white -opaque '#FF6E40' -colorspace Gray -format '%[fx:mean]' info:
}

# Checks a photographed home screen: not blank, and the side menu on side $2 ("left" or
# "right"). The menu takes a fifth of the width; its entry of the current channel, the first
# one, is a bar of the highlight colour a little above the middle of the screen. On the other
# side, at that height, lies the carousel's picture.
check_home() {
  local shot=$1 side=$2 name=$3
  local whole left right
  whole=$(spread_of "$shot")
  left=$(highlight_in "$shot" 18 8 1 38)
  right=$(highlight_in "$shot" 18 8 81 38)
  echo "$name: grey-level spread $whole over the screen; highlight share $left at the left, $right at the right ($shot)"
  above "$whole" 0.05 || fail "$name: the screenshot is blank"
  local menu=$left other=$right
  [ "$side" = right ] && menu=$right other=$left
  if ! above "$menu" 0.3 || ! above "$menu" "$(awk -v o="$other" 'BEGIN { print o + 0.2 }')"; then
    fail "$name: the side menu is not on the $side"
  fi
}

check_log() {
  if grep -E "qrc:/.*(rror|arning|not a type|Cannot|Unable|undefined)" "$1"; then
    fail "$2: QML reported problems"
  fi
}

start_app() {  # start_app <home folder> <log>
  XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" "$APP" >"$2" 2>&1 &
  APP_PID=$!
}

close_app() {  # close_app <window> <what>
  "$SEND_DELETE" "$1" || fail "$2: could not send WM_DELETE_WINDOW"
  expect_clean_exit "$APP_PID" "$2"
  APP_PID=
}

# One road: a fresh folder, the chooser answered with the keys $2, the language $1 stored, the
# home screen with its menu on side $3; then the start from the stored front page.
run_road() {
  local lang=$1 keys=$2 side=$3
  local home="$WORK/$lang"
  mkdir -p "$home/data" "$home/config" "$home/cache"
  local prefs="$home/data/sarvek-tv/preferences.json"
  start_server "$WORK/server-$lang"
  start_app "$home" "$OUT/$lang-first.log"
  local id
  if ! id=$(wait_for_window); then
    fail "$lang: no window"
    stop_server
    return
  fi
  wait_for_first_frame "$id" || fail "$lang: the window never showed a frame"
  # The splash counts 6 s and fades the chooser in over 1 s; its posters come meanwhile.
  sleep 8.5
  import -window "$id" "$OUT/$lang-chooser.png" 2>/dev/null || fail "$lang: no screenshot of the chooser"
  grep -q '"lang"' "$prefs" 2>/dev/null && fail "$lang: a language was stored before the choice"
  # shellcheck disable=SC2086
  xdotool key --window "$id" --delay 300 $keys
  # The chooser hands over 2 s after the press; the home screen then asks for the front page.
  wait_for_pattern "$prefs" "\"lang\": *\"$lang\"" 10 || fail "$lang: \"lang\" is not \"$lang\" after the choice"
  wait_for_pattern "$prefs" '"home_cache_9999"' 15 || fail "$lang: the front page was not stored"
  # The carousel's first picture and the row posters load.
  sleep 4
  import -window "$id" "$OUT/$lang-home.png" 2>/dev/null || fail "$lang: no screenshot of the home screen"
  [ -f "$OUT/$lang-home.png" ] && check_home "$OUT/$lang-home.png" "$side" "$lang home"
  echo "$lang home: resident memory $(awk '/^VmRSS:/ {printf "%.1f MB", $2 / 1024}' "/proc/$APP_PID/status")"
  close_app "$id" "$lang: first run"
  check_log "$OUT/$lang-first.log" "$lang: first run"

  # Again without a server: the stored language leads past the chooser, the stored front page
  # fills the home screen.
  stop_server
  start_app "$home" "$OUT/$lang-cached.log"
  if ! id=$(wait_for_window); then
    fail "$lang: no window on the second start"
    return
  fi
  wait_for_first_frame "$id" || fail "$lang: the second start never showed a frame"
  sleep 9
  import -window "$id" "$OUT/$lang-home-cached.png" 2>/dev/null || fail "$lang: no screenshot of the cached home"
  [ -f "$OUT/$lang-home-cached.png" ] && check_home "$OUT/$lang-home-cached.png" "$side" "$lang cached home"
  close_app "$id" "$lang: second run"
  check_log "$OUT/$lang-cached.log" "$lang: second run"
}

rm -f "$OUT"/*.png "$OUT"/*.log
# Nothing has focus when the chooser opens: Down gives it to one of the buttons. Chinese is the
# left one on the screen (the chooser lays out right to left), Uyghur the right one.
run_road zh "Down Left Return" left
run_road ug "Down Right Return" right

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "main road end to end: every check passed"
exit 0
