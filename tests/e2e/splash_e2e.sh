#!/usr/bin/env bash
# sarvek_tv on a virtual X display against the demo server: the start-up stores what it should,
# and the window shows the splash screen (art, logo, the poster fan, no QML errors) in both
# interface languages. The screenshots stay in <out folder> for a person to look at.
# Usage: splash_e2e.sh <sarvek_tv> <sarvek-demo-server> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
OUT=$(mkdir -p "$3" && readlink -f "$3")

if [ -z "${SARVEK_E2E_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool xprop import convert identify; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  export SARVEK_E2E_DISPLAY=1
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

# The demo server on a free port; its first line names the port.
"$SERVER" --dir "$WORK/server" --port 0 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
PORT=
for _ in $(seq 100); do
  PORT=$(sed -n 's|.*https://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.log" | head -1)
  [ -n "$PORT" ] && break
  sleep 0.1
done
if [ -z "$PORT" ]; then
  echo "FAIL: the demo server did not start"
  cat "$WORK/server.log"
  exit 1
fi
export SARVEK_API_HOST="127.0.0.1:$PORT" SARVEK_CA_CERTS="$WORK/server/ca.pem"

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

# Waits up to 20 s until the window shows its first frame: the host maps it fully transparent
# and makes it opaque then.
wait_for_first_frame() {
  for _ in $(seq 200); do
    xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -q '= 4294967295$' && return 0
    sleep 0.1
  done
  return 1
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

# One start with the language $1 stored ("-": none); the splash is photographed $2 s after the
# first frame, when the posters ($4 = yes) should have fanned out.
run_language() {
  local lang=$1 wait=$2 name=$3 posters=$4
  local home="$WORK/$name"
  mkdir -p "$home/data/sarvek-tv" "$home/config" "$home/cache"
  if [ "$lang" != "-" ]; then
    printf '{"lang":"%s"}' "$lang" >"$home/data/sarvek-tv/preferences.json"
  fi
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    "$APP" >"$OUT/splash-$name.log" 2>&1 &
  APP_PID=$!
  local id
  if ! id=$(wait_for_window); then
    fail "$name: no window"
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=
    return
  fi
  wait_for_first_frame "$id" || fail "$name: the window never showed a frame"
  sleep "$wait"
  local shot="$OUT/splash-$name.png"
  rm -f "$shot"
  import -window "$id" "$shot" 2>/dev/null || fail "$name: no screenshot"
  kill "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=

  if [ -f "$shot" ]; then
    local whole fan
    whole=$(spread_of "$shot")
    # Where the fan of posters lies: the lower middle of the screen.
    fan=$(spread_of "$shot" 60 22 20 64)
    echo "$name: grey-level spread $whole over the screen, $fan over the poster fan ($shot)"
    above "$whole" 0.05 || fail "$name: the screenshot is blank"
    if [ "$posters" = yes ]; then
      above "$fan" 0.08 || fail "$name: no posters in the fan"
    fi
  fi
  if grep -E "qrc:/.*(rror|arning|not a type|Cannot|Unable|undefined)" "$OUT/splash-$name.log"; then
    fail "$name: QML reported problems"
  fi
  local prefs="$home/data/sarvek-tv/preferences.json"
  grep -q '"bofag": *"1"' "$prefs" 2>/dev/null || fail "$name: no player choice stored"
  grep -q '"Setting"' "$prefs" 2>/dev/null || fail "$name: the server settings were not stored"
  if [ "$lang" = "-" ]; then
    grep -q '"lang"' "$prefs" && fail "$name: a language was stored without a choice"
  fi
}

run_language ug 4 ug yes
run_language zh 4 zh yes
run_language - 1.5 fresh no

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "splash end to end: every check passed"
exit 0
