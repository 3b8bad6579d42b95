#!/usr/bin/env bash
# The live channels end to end on a virtual X display against the demo server with its live
# streams: from the home screen's "kanal" button the first channel plays for 20 s without a skip
# (two pictures 15 s apart differ where the picture is), then the channel that ends after some
# seconds is chosen and every broken channel after it is skipped with its toast, in order, until
# the live channel after the wrap plays; then full screen, pause, the channel overlay and Back by
# keys. On the desktop and as the television variant (SARVEK_FORM_FACTOR=tv). No QML problem may
# be logged. The screenshots stay in <out folder> for a person to look at.
# Usage: kanal_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder> [desktop|tv]...
# Exit code 77 (skipped) when the X tools or ffmpeg are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")
FORMS=("${@:5}")
[ ${#FORMS[@]} -eq 0 ] && FORMS=(desktop tv)

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify ffmpeg -- "$@"
e2e_init

# The number of skip lines in log $1.
skips() { grep -c 'kanal: channel .* broken' "$1" 2>/dev/null; }

run_road() {
  local form=$1
  local name="ug-$form" home="$WORK/$form"
  local prefs="$home/data/sarvek-tv/preferences.json" log="$OUT/ug-$form.log"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"ug"}' >"$prefs"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv SARVEK_MPV_AO=null; else unset SARVEK_FORM_FACTOR; fi
  open_app "$home" "$log" "$name" || return
  local id=$WINDOW
  wait_for_pattern "$prefs" '"home_cache_9999"' 40 || fail "$name: the home screen did not load its front page"
  sleep 3
  # Down: the top bar, the carousel, the channel buttons, whose first is "kanal".
  xdotool key --window "$id" --delay 700 Down Down Down
  sleep 1
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  sleep 5
  screenshot "$id" "$OUT/$name-live-1.png" "$name: no screenshot of the live page"
  sleep 15
  screenshot "$id" "$OUT/$name-live-2.png" "$name: no screenshot of the live page"
  local changed
  changed=$(compare -metric AE -fuzz 5% "$OUT/$name-live-1.png" "$OUT/$name-live-2.png" null: 2>&1 | cut -d' ' -f1)
  echo "  $changed pixels changed in 15 s of the first channel"
  above "${changed:-0}" 5000 || fail "$name: the first channel's picture did not move"
  [ "$(skips "$log")" = 0 ] || fail "$name: a live channel was skipped"

  # The channel that ends (the third row), then every broken one after it, then the wrap.
  xdotool key --window "$id" --delay 500 Down Down Return
  local seen=0
  for _ in $(seq 60); do
    sleep 1
    local now
    now=$(skips "$log")
    if [ "$now" != "$seen" ]; then
      seen=$now
      screenshot "$id" "$OUT/$name-skip-$seen.png" "$name: no screenshot of a skip"
    fi
    [ "$seen" -ge 5 ] && break
  done
  grep 'kanal: ' "$log" | sed 's/^/  /'
  local expected
  expected=$(printf 'kanal: channel 2 broken, next 3\nkanal: channel 3 broken, next 4\nkanal: channel 4 broken, next 5\nkanal: channel 5 broken, next 6\nkanal: channel 6 broken, next 0')
  [ "$(grep -o 'kanal: channel .*' "$log")" = "$expected" ] || fail "$name: the skips were not the five broken channels in order"
  sleep 8
  [ "$(skips "$log")" = 5 ] || fail "$name: the channel after the wrap was skipped"
  screenshot "$id" "$OUT/$name-after-wrap.png" "$name: no screenshot after the wrap"

  # Keys: Left to the picture from the row that has the focus... the row of channel 0 has it
  # after the wrap; Right goes to the picture, OK to full screen, OK pauses and resumes, Right
  # opens the overlay, Left closes it, Back twice returns to the windowed page.
  xdotool key --window "$id" Right
  sleep 0.5
  xdotool key --window "$id" Return
  sleep 1.5
  screenshot "$id" "$OUT/$name-fullscreen.png" "$name: no screenshot in full screen"
  xdotool key --window "$id" Return
  sleep 1
  screenshot "$id" "$OUT/$name-paused.png" "$name: no screenshot paused"
  xdotool key --window "$id" Return
  sleep 0.5
  xdotool key --window "$id" Right
  sleep 1
  screenshot "$id" "$OUT/$name-overlay.png" "$name: no screenshot of the overlay"
  xdotool key --window "$id" Left
  sleep 0.5
  xdotool key --window "$id" Escape
  sleep 1
  screenshot "$id" "$OUT/$name-windowed.png" "$name: no screenshot back in the windowed page"
  # The full-screen picture is black at the edges of the page no more: its corners differ from
  # the windowed page's top bar; a person checks the pictures, the script checks no QML problem.
  close_app "$id" "$name"
  check_log "$log" "$name"
  unset SARVEK_FORM_FACTOR
}

rm -f "$OUT"/*.png "$OUT"/*.log
E2E_SERVER_ARGS="--no-media --live" start_server "$WORK/server"
for form in "${FORMS[@]}"; do
  run_road "$form"
done
stop_server
# The server's ffmpeg processes end with it.
if pgrep -f "$WORK/server/live" >/dev/null; then
  fail "ffmpeg of the live streams outlived the server"
fi

e2e_finish "live channels end to end: every check passed"
