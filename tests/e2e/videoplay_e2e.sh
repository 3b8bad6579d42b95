#!/usr/bin/env bash
# The second television player end to end on a virtual X display against the demo server with
# its media, SARVEK_FORM_FACTOR=tv and the stored player choice "bofag" "2": from the home screen
# by keys to the first series, OK on its title page opens "/videoplay", whose picture must move
# (two photographs a second apart differ); Up shows the control bar, Right walks to the player
# choice, OK opens its dialog, and OK on the first player hands the title to "/ruvikplayer" at
# the current second (the log names the route and its "previewPos"; "bofag" becomes "1"). In
# Uyghur and Chinese. No QML problem may be logged. The pictures stay in <out folder>.
# Usage: videoplay_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder> [media folder]
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")
MEDIA=${5:-$OUT/../demo-media}
MEDIA=$(mkdir -p "$MEDIA" && readlink -f "$MEDIA")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify compare -- "$@"
e2e_init
# The demo media is made once (a minute or two) and kept beside the pictures for later runs.
export E2E_SERVER_ARGS="--media $MEDIA"
# The main player (libmpv) after the hand-over sends its sound nowhere.
export SARVEK_MPV_AO=${SARVEK_MPV_AO:-null}

# alive <name>: the application still runs; otherwise the check fails and the road ends.
alive() {
  kill -0 "$APP_PID" 2>/dev/null && return 0
  fail "$1: the application ended (see its log)"
  wait "$APP_PID" 2>/dev/null
  APP_PID=
  return 1
}

# differ <a> <b>: the two photographs differ in more than 2000 pixels.
differ() {
  local diff
  diff=$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | awk '{print int($1)}')
  echo "  $diff pixels differ"
  [ "${diff:-0}" -gt 2000 ]
}

# One road in language $1; $2 is the key that moves on in reading order along the home row.
run_road() {
  local lang=$1 along=$2
  local name="$lang-tv" home="$WORK/$lang-tv"
  local prefs="$home/data/sarvek-tv/preferences.json"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s","bofag":"2"}' "$lang" >"$prefs"
  export SARVEK_FORM_FACTOR=tv
  open_app "$home" "$OUT/$name.log" "$name" || return
  local id=$WINDOW
  wait_for_pattern "$prefs" '"home_cache_9999"' 40 || fail "$name: the home screen did not load its front page"
  sleep 3
  # Down to the second line of the recommended row, along it to the first series.
  xdotool key --window "$id" --delay 700 Down Down Down Down Down
  for _ in 1 2; do
    xdotool key --window "$id" "$along"
    sleep 0.7
  done
  sleep 1
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  sleep 4
  screenshot "$id" "$OUT/$name-detail.png" "$name: no screenshot of the title page"
  # OK on the play button: the stored choice "2" opens the second player.
  xdotool key --window "$id" Return
  sleep 6
  screenshot "$id" "$OUT/$name-playing-1.png" "$name: no screenshot of the player"
  sleep 1
  screenshot "$id" "$OUT/$name-playing-2.png" "$name: no screenshot of the player"
  alive "$name" || return
  echo "$name: the picture moves:"
  differ "$OUT/$name-playing-1.png" "$OUT/$name-playing-2.png" || fail "$name: the picture did not move"

  # Up: the bar, the focus on play/pause; Right five times: the player choice; OK: its dialog.
  xdotool key --window "$id" Up
  sleep 1
  screenshot "$id" "$OUT/$name-bar.png" "$name: no screenshot of the bar"
  xdotool key --window "$id" --delay 300 Right Right Right Right Right
  sleep 0.5
  xdotool key --window "$id" Return
  sleep 1.5
  screenshot "$id" "$OUT/$name-choice.png" "$name: no screenshot of the player choice"
  alive "$name" || return
  # OK on the first player: the hand-over.
  xdotool key --window "$id" Return
  if wait_for_pattern "$OUT/$name.log" 'videoplay: the title goes to /ruvikplayer with previewPos [1-9]' 10; then
    grep 'videoplay: the title goes' "$OUT/$name.log"
  else
    fail "$name: no hand-over to /ruvikplayer at the current second"
  fi
  sleep 2
  sleep 3
  screenshot "$id" "$OUT/$name-handed-over.png" "$name: no screenshot after the hand-over"
  alive "$name" || return
  if grep -q 'Route /ruvikplayer has no page yet' "$OUT/$name.log"; then
    echo "$name: /ruvikplayer has no page in this build; the replace was asked for with the arguments above"
  fi
  wait_for_pattern "$prefs" '"bofag":"1"' 5 || fail "$name: the choice of the first player was not stored"
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
  unset SARVEK_FORM_FACTOR
}

rm -f "$OUT"/*.png "$OUT"/*.log
# The first start makes the media before it listens, longer than start_server waits.
mkdir -p "$WORK/premake"
"$SERVER" --dir "$WORK/premake" --port 0 --media "$MEDIA" >"$WORK/premake.log" 2>&1 &
SERVER_PID=$!
wait_for_pattern "$WORK/premake.log" 'https://127.0.0.1:' 400 || { cat "$WORK/premake.log"; fail "the demo media was not made"; }
stop_server
start_server "$WORK/server"
run_road ug Left
run_road zh Right
stop_server

e2e_finish "second television player end to end: every check passed"
