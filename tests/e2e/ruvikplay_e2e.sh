#!/usr/bin/env bash
# The main television player end to end on a virtual X display against the demo server with its
# media (SARVEK_FORM_FACTOR=tv, real libmpv): from the home screen to the first series' title page
# (its preview in the poster box), OK on Play opens the player, whose picture moves (two
# photographs a few seconds apart differ), Up shows the panel, three quick presses of Right (with
# the panel hidden again) seek once, and Back twice leaves for the title page. In Uyghur and in
# Chinese; the player logs its seeks (category sarvek.player) and no QML problem may be logged.
# The screenshots stay in <out folder> for a person to look at.
# Usage: ruvikplay_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <media folder> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
MEDIA=$(mkdir -p "$4" && readlink -f "$4")
OUT=$(mkdir -p "$5" && readlink -f "$5")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify compare -- "$@"
e2e_init
# libmpv sends the sound nowhere.
export SARVEK_MPV_AO=${SARVEK_MPV_AO:-null}

# The title page: an orange area (the focused play button) in the band of the header's buttons.
is_title_page() {
  local band
  band=$(colour_in "$1" 100 12 0 34 '#FF6E40' 10%)
  echo "  orange share $band in the buttons' band"
  above "$band" 0.005
}

# How much two pictures differ (pixels off by more than 5 %).
difference() {
  compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

seeks_in() { grep -c "ruvikplay: seek" "$1" 2>/dev/null; }

run_player() {
  local lang=$1 along=$2
  local name="$lang-tv" home="$WORK/$lang"
  local prefs="$home/data/sarvek-tv/preferences.json"
  local log="$OUT/$name.log"
  mkdir -p "$home/data/sarvek-tv"
  # The main player is the stored choice, so the title page opens it whatever the clip's shape.
  printf '{"lang":"%s","bofag":"1"}' "$lang" >"$prefs"
  export SARVEK_FORM_FACTOR=tv QT_LOGGING_RULES="sarvek.player.info=true"
  open_app "$home" "$log" "$name" || return
  local id=$WINDOW
  wait_for_pattern "$prefs" '"home_cache_9999"' 40 || fail "$name: the home screen did not load its front page"
  sleep 3
  # Down to the second line of the recommended row, along it to the first series (as the title
  # page's own end-to-end road does on television), OK.
  xdotool key --window "$id" --delay 700 Down Down Down Down Down
  for _ in 1 2; do
    xdotool key --window "$id" "$along"
    sleep 0.7
  done
  sleep 1
  xdotool key --window "$id" Return
  local ok=
  for _ in $(seq 15); do
    screenshot "$id" "$OUT/$name-title.png" "$name: no screenshot of the title page"
    if is_title_page "$OUT/$name-title.png"; then ok=1; break; fi
    sleep 1
  done
  [ -n "$ok" ] || { fail "$name: the title page did not show"; close_app "$id" "$name"; return; }
  # The preview has a few seconds to start in the poster box.
  sleep 5
  screenshot "$id" "$OUT/$name-preview.png" "$name: no screenshot of the preview"

  # Play: the main player; its picture moves.
  xdotool key --window "$id" Return
  sleep 6
  screenshot "$id" "$OUT/$name-playing-1.png" "$name: no screenshot of the player"
  sleep 3
  screenshot "$id" "$OUT/$name-playing-2.png" "$name: no screenshot of the player"
  local moved
  moved=$(difference "$OUT/$name-playing-1.png" "$OUT/$name-playing-2.png")
  echo "  $name: $moved pixels differ between two photographs 3 s apart"
  [ "${moved:-0}" -gt 2000 ] || fail "$name: the picture did not move"
  is_title_page "$OUT/$name-playing-2.png" && fail "$name: the title page is still shown"

  # Up: the panel (its focused play/pause button is orange along the bottom).
  xdotool key --window "$id" Up
  sleep 1.5
  screenshot "$id" "$OUT/$name-panel.png" "$name: no screenshot of the panel"
  local panel
  panel=$(colour_in "$OUT/$name-panel.png" 100 25 0 75 '#FF6E40' 12%)
  echo "  $name: orange share $panel in the panel's bottom quarter"
  above "$panel" 0.001 || fail "$name: Up did not show the panel"

  # The panel hides by a tap on the picture; three quick presses of Right make one seek.
  xdotool mousemove --window "$id" 960 400 click 1
  sleep 1.5
  local before
  before=$(seeks_in "$log")
  xdotool key --window "$id" --delay 80 Right Right Right
  sleep 0.2
  screenshot "$id" "$OUT/$name-seek-preview.png" "$name: no screenshot of the seek preview"
  sleep 1.5
  local after
  after=$(seeks_in "$log")
  echo "  $name: seeks logged before $before, after $after"
  [ "$((after - before))" -eq 1 ] || fail "$name: three presses of Right made $((after - before)) seeks"
  grep "ruvikplay: seek" "$log" | tail -1

  # Back twice: the title page again.
  xdotool key --window "$id" Escape
  sleep 0.5
  xdotool key --window "$id" Escape
  ok=
  for _ in $(seq 10); do
    sleep 1
    screenshot "$id" "$OUT/$name-back.png" "$name: no screenshot after Back"
    if is_title_page "$OUT/$name-back.png"; then ok=1; break; fi
  done
  [ -n "$ok" ] || fail "$name: Back twice did not leave the player"
  close_app "$id" "$name"
  check_log "$log" "$name"
  unset SARVEK_FORM_FACTOR QT_LOGGING_RULES
}

rm -f "$OUT"/*.png "$OUT"/*.log
E2E_SERVER_ARGS="--media $MEDIA" start_server "$WORK/server"
run_player ug Left
run_player zh Right
stop_server

e2e_finish "main television player end to end: every check passed"
