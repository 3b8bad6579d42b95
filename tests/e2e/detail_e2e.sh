#!/usr/bin/env bash
# From the home screen to a series' title page on a virtual X display against the demo server:
# the arrow keys walk down to the first series poster of the recommended row, OK opens its
# page (photographed), Down and the arrows along the episode row reach the more tile, OK opens
# the dialog of every episode (photographed) and Back closes it again. In Uyghur and Chinese on
# the desktop, and in Uyghur as the television variant (SARVEK_FORM_FACTOR=tv). No QML problem
# may be logged. The screenshots stay in <out folder> for a person to look at.
# Usage: detail_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify -- "$@"
e2e_init

# photograph_until <window> <file> <what> <test> <arguments>...: photographs the window until the
# command <test> <file> <arguments> succeeds; fails the check <what> at the deadline.
photograph_until() {
  local id=$1 shot=$2 what=$3
  shift 3
  shoot_until "$id" "$shot" "$E2E_DEADLINE" "$@" && return 0
  fail "$what"
  return 1
}

# The title page: an orange area (the play button, the first episode) somewhere in the band of
# the header's buttons, and the first episode, current and so orange, at the reading side's
# start of the episode row, where the home screen shows its dark channel menu.
# <shot> <row left> <row top> (percent of the window).
is_title_page() {
  local shot=$1 row_left=$2 row_top=$3
  local band row
  band=$(colour_in "$shot" 100 12 0 34 '#FF6E40' 10%)
  row=$(colour_in "$shot" 8 5 "$row_left" "$row_top" '#FF6E40' 10%)
  echo "  orange share $band in the buttons' band, $row on the first episode"
  above "$band" 0.005 && above "$row" 0.5
}

# The dialog: its first episode, current and so orange, at the reading side's start of its grid,
# where the title page beneath shows the title and the information row.
# <shot> <tile left> <tile top> (percent of the window).
is_episode_dialog() {
  local shot=$1 tile_left=$2 tile_top=$3
  local tile
  tile=$(colour_in "$shot" 5 4 "$tile_left" "$tile_top" '#FF6E40' 10%)
  echo "  orange share $tile on the dialog's first episode"
  above "$tile" 0.5
}

# One road: language $1, form factor $2 ("desktop" or "tv"), the key $3 that moves on in reading
# order, how many steps along the recommended row's second line the first series lies ($4), where
# the page's first episode lies ($5 left, $6 top) and where the dialog's ($7 left, $8 top), in
# percent of the window; the boxes of the first episode ($9) and of the play button (${10}):
# width, height, left, top in percent, each fitting its item closely (a few pixels around it),
# so that the edge band focus_mark reads lies on the item's own edges.
run_road() {
  local lang=$1 form=$2 along=$3 steps=$4 row_left=$5 row_top=$6 tile_left=$7 tile_top=$8
  local episode_box=$9 play_box=${10}
  local name="$lang-$form" home="$WORK/$lang-$form"
  local prefs="$home/data/sarvek-tv/preferences.json"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$prefs"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv; else unset SARVEK_FORM_FACTOR; fi
  open_app "$home" "$OUT/$name.log" "$name" || return
  local id=$WINDOW
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; return; }
  # Against the reading order from nothing focused: the carousel's strip (Down from the top bar
  # goes to the nearest row, the side menu's); Down: the channel buttons, the first and second
  # line of the recommended row, where the first series follows the films (seven columns on the
  # desktop window, five on television).
  local back=Right
  [ "$along" = Right ] && back=Left
  press_keys "$id" "$back" Down Down Down
  for _ in $(seq "$steps"); do
    press_keys "$id" "$along"
  done
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  echo "$name title page:"
  photograph_until "$id" "$OUT/$name-detail.png" "$name: the title page did not show" \
    is_title_page "$row_left" "$row_top" || { close_app "$id" "$name"; return; }

  # Down to the first episode, along the row to the more tile, OK: the dialog.
  settle "$id"
  screenshot "$id" "$OUT/$name-play-focused.png" "$name: no screenshot of the title page"
  press_keys "$id" Down
  screenshot "$id" "$OUT/$name-episode-focused.png" "$name: no screenshot of the focused episode"
  # The focus marks: the play button's (it had the focus), and the first episode's, which is
  # the current one (its fill the highlight colour) and must still show that it has the focus.
  # shellcheck disable=SC2086
  focus_mark "$OUT/$name-episode-focused.png" "$OUT/$name-play-focused.png" $play_box "$name play button" \
    || fail "$name: the focused play button has no visible focus mark"
  # shellcheck disable=SC2086
  focus_mark "$OUT/$name-play-focused.png" "$OUT/$name-episode-focused.png" $episode_box "$name first episode" \
    || fail "$name: the focused current episode has no visible focus mark"
  for _ in $(seq 9); do
    press_keys "$id" "$along"
  done
  xdotool key --window "$id" Return
  echo "$name episode dialog:"
  photograph_until "$id" "$OUT/$name-dialog.png" "$name: the episode dialog did not show" \
    is_episode_dialog "$tile_left" "$tile_top"

  # Back closes the dialog and leaves the page as it was.
  xdotool key --window "$id" Escape
  echo "$name after Back:"
  photograph_until "$id" "$OUT/$name-back.png" "$name: Back did not bring the title page back" \
    is_title_page "$row_left" "$row_top"
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
  unset SARVEK_FORM_FACTOR
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
run_road ug desktop Left 0 88 58 69 15 "10 8 88 57" "11 7 26 38"
run_road zh desktop Right 0 4 58 26 15 "10 8 2 57" "11 7 20 37"
run_road ug tv Left 2 90 48 57 21 "10 8 88 45" "12 6 25 34"
stop_server

e2e_finish "home to a series' title page end to end: every check passed"
