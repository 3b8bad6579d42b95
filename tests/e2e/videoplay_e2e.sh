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
# A guest walks a paid film; its one free minute can pass before the walk ends on a busy machine.
export E2E_SERVER_ARGS="--media $MEDIA --free-minutes 30"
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

# The choice dialog's focused button is orange in the middle.
choice_shown() { orange_in "$1" 60 40 20 30 0.002 "the middle"; }
choice_gone() { ! choice_shown "$1" >/dev/null; }
bar_gone() { ! bar_shown "$1" >/dev/null; }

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
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; return; }
  # Against the reading order from nothing focused: the carousel's strip; Down: the channel
  # buttons, then the first line of the recommended row, along it to its fifth title, the series
  # of one free episode (the way must not pass the strip's current title, which changes with
  # time, nor the side menu's sign-in buttons, the row nearest below the top bar).
  local back=Right
  [ "$along" = Right ] && back=Left
  press_keys "$id" "$back" Down Down "$along" "$along" "$along" "$along"
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  shoot_until "$id" "$OUT/$name-detail.png" "$E2E_DEADLINE" title_page_shown >/dev/null \
    || { fail "$name: the title page did not show"; close_app "$id" "$name"; return; }
  settle "$id" 10 || true
  # OK on the play button: the stored choice "2" opens the second player, whose picture moves.
  xdotool key --window "$id" Return
  shoot_until "$id" "$OUT/$name-playing-1.png" "$E2E_DEADLINE" not_title_page >/dev/null \
    || fail "$name: the title page is still shown"
  alive "$name" || return
  echo "$name: the picture moves:"
  shoot_until "$id" "$OUT/$name-playing-2.png" "$E2E_DEADLINE" pictures_differ "$OUT/$name-playing-1.png" \
    || fail "$name: the picture did not move"

  # Up: the bar, the focus on play/pause; Right four times: the player choice (the first
  # series has one episode, so the bar has no episodes button, and a Right past its last
  # button goes on to the progress slider); OK: its dialog.
  # The bar hides 6 s after Up or after the last key moving along it: the keys go together,
  # queued behind Up, rather than after a photograph of the bar, which on a busy machine took
  # longer than that (the arrows then sought in the picture and OK paused it). Should the bar
  # still go before the keys reach the choice, the walk starts again from Up (a hidden bar shows
  # again with play/pause focused).
  local attempt opened=
  for attempt in 1 2 3 4; do
    xdotool key --window "$id" --delay 300 Up Right Right Right Right Return
    if shoot_until "$id" "$OUT/$name-choice.png" 30 choice_shown >/dev/null; then
      opened=1
      break
    fi
    echo "$name: the player choice did not open on try $attempt"
    # A key lost while the bar was coming (seen in a sanitizer build) leaves the walk one button
    # short, on the screen ratio, whose dialog then opens over the bar: Back closes it first.
    if bar_shown "$OUT/$name-choice.png" >/dev/null; then
      xdotool key --window "$id" Escape
    fi
    shoot_until "$id" "$OUT/$name-bar-gone.png" "$E2E_DEADLINE" bar_gone >/dev/null || break
  done
  [ -n "$opened" ] || fail "$name: the player choice did not open"
  alive "$name" || return
  # OK on the first player: the hand-over.
  xdotool key --window "$id" Return
  if wait_for_pattern "$OUT/$name.log" 'videoplay: the title goes to /ruvikplayer with previewPos [1-9]' "$E2E_DEADLINE"; then
    grep 'videoplay: the title goes' "$OUT/$name.log"
  else
    fail "$name: no hand-over to /ruvikplayer at the current second"
  fi
  wait_for_pattern "$prefs" '"bofag":"1"' "$E2E_DEADLINE" || fail "$name: the choice of the first player was not stored"
  # The main player's picture: the choice dialog gone.
  shoot_until "$id" "$OUT/$name-handed-over.png" "$E2E_DEADLINE" choice_gone \
    || fail "$name: the player choice still shows after the hand-over"
  alive "$name" || return
  if grep -q 'Route /ruvikplayer has no page yet' "$OUT/$name.log"; then
    echo "$name: /ruvikplayer has no page in this build; the replace was asked for with the arguments above"
  fi
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
  unset SARVEK_FORM_FACTOR
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
run_road ug Left
run_road zh Right
stop_server

e2e_finish "second television player end to end: every check passed"
