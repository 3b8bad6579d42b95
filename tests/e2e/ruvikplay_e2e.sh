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

seeks_in() { grep -c "ruvikplay: seek" "$1" 2>/dev/null; }
seeks_above() { [ "$(seeks_in "$1")" -gt "$2" ]; }

# The poster box at the header's start (the right in Uyghur, the left in Chinese) changed from
# the title page's first photograph: the preview plays there.
preview_moved() {
  [ "$(changed_in "$1" "$2" 5% 20 30 0 5)" -gt 2000 ] || [ "$(changed_in "$1" "$2" 5% 20 30 80 5)" -gt 2000 ]
}

panel_hidden() { ! bar_shown "$1" >/dev/null; }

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
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; return; }
  # Against the reading order from nothing focused: the carousel's strip; Down: the channel
  # buttons, then the first line of the recommended row, along it to its fifth title, the series
  # of one free episode (the way must not pass the strip's current title, which changes with
  # time, nor the side menu's sign-in buttons, the row nearest below the top bar).
  local back=Right
  [ "$along" = Right ] && back=Left
  press_keys "$id" "$back" Down Down "$along" "$along" "$along" "$along"
  xdotool key --window "$id" Return
  shoot_until "$id" "$OUT/$name-title.png" "$E2E_DEADLINE" title_page_shown \
    || { fail "$name: the title page did not show"; close_app "$id" "$name"; return; }
  # The preview starts in the poster box: the box changes from the title page's first picture.
  cp "$OUT/$name-title.png" "$WORK/title-first.png"
  shoot_until "$id" "$OUT/$name-preview.png" "$E2E_DEADLINE" preview_moved "$WORK/title-first.png" >/dev/null \
    || echo "  $name: the preview did not start in the poster box"

  # Play: the main player, the title page gone; its picture moves.
  xdotool key --window "$id" Return
  shoot_until "$id" "$OUT/$name-playing-1.png" "$E2E_DEADLINE" not_title_page >/dev/null \
    || fail "$name: the title page is still shown"
  shoot_until "$id" "$OUT/$name-playing-2.png" "$E2E_DEADLINE" pictures_differ "$OUT/$name-playing-1.png" \
    || fail "$name: the picture did not move"
  title_page_shown "$OUT/$name-playing-2.png" && fail "$name: the title page is still shown"

  # Up: the panel (its focused play/pause button is orange along the bottom).
  xdotool key --window "$id" Up
  echo -n "  $name: "
  shoot_until "$id" "$OUT/$name-panel.png" "$E2E_DEADLINE" bar_shown || fail "$name: Up did not show the panel"

  # The panel hides by a tap on the picture; three quick presses of Right make one seek.
  xdotool mousemove --window "$id" 960 400 click 1
  shoot_until "$id" "$WORK/panel-hidden.png" "$E2E_DEADLINE" panel_hidden >/dev/null \
    || fail "$name: the tap did not hide the panel"
  local before
  before=$(seeks_in "$log")
  # In one burst: the player gathers presses that come within 300 ms of each other, and a delay
  # of xdotool's own between them can stretch past that on a busy machine.
  xdotool key --window "$id" --delay 0 Right Right Right
  screenshot "$id" "$OUT/$name-seek-preview.png" "$name: no screenshot of the seek preview"
  # The presses are gathered into one seek once they stop; a second one would follow within
  # moments of the first, so its absence is watched for a few seconds.
  wait_until "$E2E_DEADLINE" seeks_above "$log" "$before" || true
  wait_until 3 seeks_above "$log" "$((before + 1))" || true
  local after
  after=$(seeks_in "$log")
  echo "  $name: seeks logged before $before, after $after"
  [ "$((after - before))" -eq 1 ] || fail "$name: three presses of Right made $((after - before)) seeks"
  grep "ruvikplay: seek" "$log" | tail -1

  # Back twice within the player's 4 s window: the first only shows the "press again" toast,
  # the second leaves for the title page. Both go out together, as a user presses them. On a
  # busy machine the pair may land while the seek's preview still takes a key; the user then
  # presses Back twice again once the window has passed (never a third Back inside it, which
  # would leave the title page too).
  local pair left=1
  for pair in 1 2 3; do
    xdotool key --window "$id" --delay 400 Escape Escape
    if shoot_until "$id" "$OUT/$name-back.png" 8 title_page_shown >/dev/null; then
      left=0
      break
    fi
  done
  [ "$left" -eq 0 ] || fail "$name: Back twice did not leave the player"
  close_app "$id" "$name"
  check_log "$log" "$name"
  unset SARVEK_FORM_FACTOR QT_LOGGING_RULES
}

rm -f "$OUT"/*.png "$OUT"/*.log
# The media is made once (a few minutes) before the server listens.
# A guest walks a paid film; its one free minute can pass before the walk ends on a busy machine.
E2E_SERVER_ARGS="--media $MEDIA --free-minutes 30" start_server "$WORK/server"
run_player ug Left
run_player zh Right
stop_server

e2e_finish "main television player end to end: every check passed"
