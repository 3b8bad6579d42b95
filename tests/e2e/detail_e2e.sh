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

# photograph_until <window> <file> <what> <test> <arguments>...: photographs the window every
# second, up to 15 times, until the command <test> <file> <arguments> succeeds; fails the check
# <what> otherwise.
photograph_until() {
  local id=$1 shot=$2 what=$3
  shift 3
  for _ in $(seq 15); do
    screenshot "$id" "$shot" "$what: no screenshot"
    [ -f "$shot" ] && "$1" "$shot" "${@:2}" && return 0
    sleep 1
  done
  fail "$what"
  return 1
}

# The title page: the orange play button stands in the header's lower half on the reading
# side's half of the window, and the current episode (the first, orange) starts the episode
# row on the reading side, under the header. The home screen has neither in these places.
# $2: "right" (Uyghur) or "left" (Chinese); $3: the header's share of the height in percent.
is_title_page() {
  local shot=$1 side=$2 header=$3
  local button_left=50 row_left=85
  [ "$side" = left ] && button_left=0 && row_left=2
  local button row
  button=$(colour_in "$shot" 50 $((header / 2)) "$button_left" $((header / 2 + 8)) '#FF6E40' 10%)
  row=$(colour_in "$shot" 13 14 "$row_left" $((header + 10)) '#FF6E40' 10%)
  echo "  play button share $button, first episode share $row"
  above "$button" 0.01 && above "$row" 0.08
}

# The dialog: the window's middle is darkened by the barrier and panel, and the focused first
# episode carries its orange border at the reading side of the episode grid.
is_episode_dialog() {
  local shot=$1 side=$2
  local tile_left=78
  [ "$side" = left ] && tile_left=20
  local border dark
  border=$(colour_in "$shot" 20 16 "$tile_left" 8 '#FF6E40' 10%)
  dark=$(convert "$shot" -crop "$(part_of "$shot" 60 40 20 30)" +repage -colorspace Gray -format '%[fx:mean]' info:)
  echo "  first tile border share $border, mean grey $dark"
  above "$border" 0.005 && above 0.35 "$dark"
}

# One road: language $1, form factor $2 ("desktop" or "tv"), the reading side $3, the more tile
# reached from the first episode with key $4 (nine steps), the header's share of the height $5,
# and how many steps along the recommended row's second line the first series lies ($6).
run_road() {
  local lang=$1 form=$2 side=$3 along=$4 header=$5 steps=$6
  local name="$lang-$form" home="$WORK/$lang-$form"
  local prefs="$home/data/sarvek-tv/preferences.json"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$prefs"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv; else unset SARVEK_FORM_FACTOR; fi
  open_app "$home" "$OUT/$name.log" "$name" || return
  local id=$WINDOW
  wait_for_pattern "$prefs" '"home_cache_9999"' 40 || fail "$name: the home screen did not load its front page"
  sleep 3
  # Down: the top bar, the carousel, the channel buttons, the first and second line of the
  # recommended row, where the first series follows the films (seven columns on the desktop
  # window, five on television).
  xdotool key --window "$id" --delay 700 Down Down Down Down Down
  for _ in $(seq "$steps"); do
    xdotool key --window "$id" "$along"
    sleep 0.7
  done
  sleep 1
  screenshot "$id" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  xdotool key --window "$id" Return
  echo "$name title page:"
  photograph_until "$id" "$OUT/$name-detail.png" "$name: the title page did not show" \
    is_title_page "$side" "$header"

  # Down to the first episode, along the row to the more tile, OK: the dialog.
  xdotool key --window "$id" Down
  sleep 0.5
  for _ in $(seq 9); do
    xdotool key --window "$id" "$along"
    sleep 0.15
  done
  sleep 0.6
  xdotool key --window "$id" Return
  echo "$name episode dialog:"
  photograph_until "$id" "$OUT/$name-dialog.png" "$name: the episode dialog did not show" \
    is_episode_dialog "$side"

  # Back closes the dialog and leaves the page as it was.
  xdotool key --window "$id" Escape
  sleep 1.5
  echo "$name after Back:"
  photograph_until "$id" "$OUT/$name-back.png" "$name: Back did not bring the title page back" \
    is_title_page "$side" "$header"
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
  unset SARVEK_FORM_FACTOR
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
run_road ug desktop right Left 50 0
run_road zh desktop left Right 50 0
run_road ug tv right Left 46 2
stop_server

e2e_finish "home to a series' title page end to end: every check passed"
