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
skips_above() { [ "$(skips "$1")" -gt "$2" ]; }

not_home() { ! home_drawn "$1"; }

# moved_much <shot> <earlier shot>: more than 5000 pixels changed.
moved_much() {
  local changed
  changed=$(changed_in "$2" "$1" 5%)
  echo "$changed pixels changed"
  [ "${changed:-0}" -gt 5000 ]
}

# The page's top band (its top bar in the windowed page) changed from, or is as in, a
# photograph of the windowed page. Whether it is as it was is judged on the band's left half
# (in Uyghur the page's Back and the account buttons): the bar's clock stands at its right end
# and runs on between the two photographs (on a busy machine a minute or two can pass), and
# the buttons beside it move with its width.
top_band_changed() { [ "$(changed_in "$1" "$2" 10% 100 8 0 0)" -gt 5000 ]; }
# The foot of the channel column (under its last row) is as in a photograph taken before full
# screen.
column_kept() {
  local changed
  changed=$(changed_in "$1" "$2" 10% 20 25 76 70)
  echo "pixels of the channel column's foot changed by full screen: $changed"
  [ "${changed:-99999}" -lt 1500 ]
}
top_band_kept() { [ "$(changed_in "$1" "$2" 10% 50 8 0 0)" -lt 1500 ]; }

run_road() {
  local form=$1
  local name="ug-$form" home="$WORK/$form"
  local prefs="$home/data/sarvek-tv/preferences.json" log="$OUT/ug-$form.log"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"ug"}' >"$prefs"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv SARVEK_MPV_AO=null; else unset SARVEK_FORM_FACTOR; fi
  open_app "$home" "$log" "$name" || return
  local id=$WINDOW
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; return; }
  # As a person goes: the first Down reaches the carousel's thumbnail strip, the next the first
  # channel button, "kanal".
  press_keys "$id" Down Down
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  # The live page replaces the home screen; its first channel's picture moves.
  shoot_until "$id" "$OUT/$name-live-1.png" "$E2E_DEADLINE" not_home >/dev/null \
    || fail "$name: the live page did not open"
  echo -n "  $name: "
  shoot_until "$id" "$OUT/$name-live-2.png" "$E2E_DEADLINE" moved_much "$OUT/$name-live-1.png" \
    || fail "$name: the first channel's picture did not move"
  # It plays on without a skip: none is logged over the next 15 s.
  wait_until 15 skips_above "$log" 0 && fail "$name: a live channel was skipped"

  # The channel that ends (the third row), then every broken one after it, then the wrap.
  xdotool key --window "$id" --delay 500 Down Down Return
  local seen=0 now deadline=$((SECONDS + 3 * E2E_DEADLINE))
  while [ "$seen" -lt 5 ] && [ "$SECONDS" -lt "$deadline" ]; do
    now=$(skips "$log")
    if [ "$now" != "$seen" ]; then
      seen=$now
      screenshot "$id" "$OUT/$name-skip-$seen.png" "$name: no screenshot of a skip"
    fi
    sleep 0.2
  done
  grep 'kanal: ' "$log" | sed 's/^/  /'
  local expected
  expected=$(printf 'kanal: channel 2 broken, next 3\nkanal: channel 3 broken, next 4\nkanal: channel 4 broken, next 5\nkanal: channel 5 broken, next 6\nkanal: channel 6 broken, next 0')
  [ "$(grep -o 'kanal: channel .*' "$log")" = "$expected" ] || fail "$name: the skips were not the five broken channels in order"
  # The channel after the wrap plays on: no sixth skip over the next 8 s.
  wait_until 8 skips_above "$log" 5 && fail "$name: the channel after the wrap was skipped"
  screenshot "$id" "$OUT/$name-after-wrap.png" "$name: no screenshot after the wrap"

  # Keys: Left to the picture from the row that has the focus... the row of channel 0 has it
  # after the wrap; Right goes to the picture, OK to full screen, OK pauses and resumes, Right
  # opens the overlay, Left closes it, Back twice returns to the windowed page. Keys arrive in
  # order; each picture is taken once the key shows.
  xdotool key --window "$id" Right Return
  shoot_until "$id" "$OUT/$name-fullscreen.png" "$E2E_DEADLINE" top_band_changed "$OUT/$name-after-wrap.png" >/dev/null \
    || fail "$name: OK did not bring full screen"
  xdotool key --window "$id" Return
  # Paused, the picture comes to rest.
  settle "$id" || fail "$name: OK did not pause the picture"
  screenshot "$id" "$OUT/$name-paused.png" "$name: no screenshot paused"
  xdotool key --window "$id" Return Right
  shoot_until "$id" "$OUT/$name-overlay.png" "$E2E_DEADLINE" moved_much "$OUT/$name-paused.png" >/dev/null
  xdotool key --window "$id" Left Escape
  shoot_until "$id" "$OUT/$name-windowed.png" "$E2E_DEADLINE" top_band_kept "$OUT/$name-after-wrap.png" >/dev/null \
    || fail "$name: Back did not return to the windowed page"
  # The channel column comes back as it was, once it has slid in: the page's ground under its
  # last row, not black.
  echo -n "  $name: "
  shoot_until "$id" "$OUT/$name-column.png" "$E2E_DEADLINE" column_kept "$OUT/$name-after-wrap.png" \
    || fail "$name: the channel column came back from full screen drawn differently"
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
