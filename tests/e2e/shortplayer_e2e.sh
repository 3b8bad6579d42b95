#!/usr/bin/env bash
# A short drama from the home screen's short-drama row on a virtual X display against the demo
# server (its media made once into a shared folder) with real libVLC: the arrow keys walk down to
# the row's first poster, OK opens the desktop short-drama player, its first episode plays in the
# portrait box (two photographs a second apart differ there), Down brings the next episode (its
# clip has another colour) and Escape leaves. In Uyghur and Chinese; no QML problem may be logged.
# The screenshots stay in <out folder> for a person to look at.
# Usage: shortplayer_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder> <media folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")
MEDIA=$(mkdir -p "$(dirname "$5")" && readlink -f "$5")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify compare -- "$@"
e2e_init
export SARVEK_VLC_AOUT=${SARVEK_VLC_AOUT:-alsa:null}
# The demo media are made once (a minute or two) and kept for later runs.
export E2E_SERVER_ARGS="--media $MEDIA"

# The inner part of the video box: the middle column (35 % of the width) after the episode panel
# (30 %) in reading order, the box 92 % of the height at 9:16 (29 % of a 16:9 window) centred in it.
box_of() {  # box_of <lang>: width height left top, in percent
  if [ "$1" = ug ]; then echo "20 70 43 15"; else echo "20 70 38 15"; fi
}

# colour_covers <file> <colour> <part...>: the colour covers a fifth of the part.
colour_covers() {
  local shot=$1 colour=$2
  shift 2
  above "$(colour_in "$shot" "$@" "$colour" 8%)" 0.2
}

# box_moved <file> <earlier file> <part...>: more than 200 pixels of the part changed.
box_moved() {
  local moved
  moved=$(changed_in "$2" "$1" 5% "${@:3}")
  echo "$moved pixels of the video box changed"
  [ "${moved:-0}" -gt 200 ]
}

run_language() {
  local lang=$1 downs=$2
  local name="$lang" home="$WORK/$lang"
  local prefs="$home/data/sarvek-tv/preferences.json"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$prefs"
  open_app "$home" "$OUT/$name.log" "$name" || return
  local id=$WINDOW
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; return; }
  # As a person goes, each arrow to the item in its beam: the first Down reaches the carousel's
  # thumbnail strip, the next the first channel button, the next the recommended row's first
  # poster; on Down, in the column of the reading side's first posters, through the rows above
  # the short-drama row (their lines, the stars and their "more" tile) to its first poster.
  press_keys "$id" Down Down Down
  for _ in $(seq "$downs"); do
    press_keys "$id" Down
  done
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  # shellcheck disable=SC2046
  set -- $(box_of "$lang")
  # The first episode plays the drama's second clip (teal), the next one its third (red).
  shoot_until "$id" "$OUT/$name-playing-1.png" "$E2E_DEADLINE" colour_covers '#0b525b' "$@"
  echo -n "$name: "
  shoot_until "$id" "$OUT/$name-playing-2.png" "$E2E_DEADLINE" box_moved "$OUT/$name-playing-1.png" "$@" \
    || fail "$name: the first episode does not play in the video box"
  # Portrait: the box's picture stands in the middle column, the rest of the row holds no video.
  local first
  first=$(colour_in "$OUT/$name-playing-1.png" "$@" '#0b525b' 8%)
  echo "$name: share of the first clip's colour in the box $first"
  above "$first" 0.2 || fail "$name: the first episode's portrait picture is not in the box"

  # Down: the next episode, another clip.
  xdotool key --window "$id" Down
  shoot_until "$id" "$OUT/$name-next.png" "$E2E_DEADLINE" colour_covers '#9d0208' "$@"
  local next before
  next=$(colour_in "$OUT/$name-next.png" "$@" '#9d0208' 8%)
  before=$(colour_in "$OUT/$name-playing-1.png" "$@" '#9d0208' 8%)
  echo "$name: share of the second clip's colour in the box $before before Down, $next after"
  above "$next" 0.2 || fail "$name: Down did not bring the next episode"
  above "$before" 0.05 && fail "$name: the second clip showed before Down"

  xdotool key --window "$id" Escape
  shoot_until "$id" "$OUT/$name-back.png" "$E2E_DEADLINE" home_drawn || fail "$name: Escape did not lead back home"
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
run_language ug "${SHORT_E2E_DOWNS:-10}"
run_language zh "${SHORT_E2E_DOWNS:-10}"
stop_server

e2e_finish "short drama from the home row end to end: every check passed"
