#!/usr/bin/env bash
# The main road of sarvek_tv on a virtual X display against the demo server, from a fresh user
# folder: the splash, the language chooser, a language picked with the arrow keys and OK, the
# home screen in that language's direction; then a second start with the server stopped, where
# the home screen comes from the stored front page straight after the splash. Once for Chinese
# and once for Uyghur. The screenshots stay in <out folder> for a person to look at.
# Usage: mainroad_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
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

# Checks a photographed home screen: not blank, and the side menu on side $2 ("left" or
# "right"). The menu takes a fifth of the width; its entry of the current channel, the first
# one, is a bar of the highlight colour a little above the middle of the screen. On the other
# side, at that height, lies the carousel's picture.
# The language chooser, at rest: the splash's art has gone (the upper left is dark and even) and
# the two grey buttons stand below the poster.
chooser_drawn() {
  local art buttons
  art=$(spread_of "$1" 30 30 0 10)
  buttons=$(spread_of "$1" 30 6 35 70)
  echo "grey-level spread $art where the splash's art was, $buttons over the buttons ($1)"
  above 0.015 "$art" && above "$buttons" 0.15
}

home_on_side() {
  local shot=$1 side=$2
  local whole left right
  whole=$(spread_of "$shot")
  left=$(colour_in "$shot" 18 8 1 38 '#FF6E40' 12%)
  right=$(colour_in "$shot" 18 8 81 38 '#FF6E40' 12%)
  echo "grey-level spread $whole over the screen; highlight share $left at the left, $right at the right ($shot)"
  above "$whole" 0.05 || return 1
  local menu=$left other=$right
  [ "$side" = right ] && menu=$right other=$left
  above "$menu" 0.3 && above "$menu" "$(awk -v o="$other" 'BEGIN { print o + 0.2 }')"
}

# check_home <window> <shot> <side> <name>: photographs the window until the home screen with its
# menu on the side shows; fails the check at the deadline.
check_home() {
  local id=$1 shot=$2 side=$3 name=$4
  echo -n "$name: "
  shoot_until "$id" "$shot" "$E2E_DEADLINE" home_on_side "$side" \
    || fail "$name: no home screen with its side menu on the $side"
}

# focus_walk <window> <lang>: on the Chinese home screen the first Down gives the focus to the
# carousel's thumbnail strip, the first item of the content; Up leaves it for the top bar's
# button nearest above it (the third), and two Lefts lead along the bar to its first button.
# One more Left leaves the bar for the side menu's current channel, whose fill is the highlight
# colour. The top bar's first button and the current channel must each show a visible focus mark.
focus_walk() {
  local id=$1 lang=$2
  press_keys "$id" Down Up Left Left
  screenshot "$id" "$OUT/$lang-focus-topbar.png" "$lang: no screenshot of the focused top bar"
  press_keys "$id" Left
  screenshot "$id" "$OUT/$lang-focus-menu.png" "$lang: no screenshot of the focused menu"
  focus_mark "$OUT/$lang-focus-menu.png" "$OUT/$lang-focus-topbar.png" 8 6 28 1 "$lang top bar's first button" \
    || fail "$lang: the top bar's focused button has no visible focus mark"
  focus_mark "$OUT/$lang-focus-topbar.png" "$OUT/$lang-focus-menu.png" 20 9 0 38 "$lang current channel" \
    || fail "$lang: the focused current channel in the side menu has no visible focus mark"
}

# One road: a fresh folder, the chooser answered with the keys $2, the language $1 stored, the
# home screen with its menu on side $3; then the start from the stored front page.
run_road() {
  local lang=$1 keys=$2 side=$3
  local home="$WORK/$lang"
  local prefs="$home/data/sarvek-tv/preferences.json"
  start_server "$WORK/server-$lang"
  if ! open_app "$home" "$OUT/$lang-first.log" "$lang"; then
    stop_server
    return
  fi
  local id=$WINDOW
  # The splash counts 6 s and fades the chooser in over 1 s; its posters come meanwhile.
  echo -n "$lang chooser: "
  shoot_until "$id" "$OUT/$lang-chooser.png" "$E2E_DEADLINE" chooser_drawn \
    || fail "$lang: the language chooser did not show"
  settle "$id"
  grep -q '"lang"' "$prefs" 2>/dev/null && fail "$lang: a language was stored before the choice"
  # shellcheck disable=SC2086
  press_keys "$id" $keys
  # The chooser hands over 2 s after the press; the home screen then asks for the front page.
  wait_for_pattern "$prefs" "\"lang\": *\"$lang\"" "$E2E_DEADLINE" || fail "$lang: \"lang\" is not \"$lang\" after the choice"
  wait_for_pattern "$prefs" '"home_cache_9999"' "$E2E_DEADLINE" || fail "$lang: the front page was not stored"
  check_home "$id" "$OUT/$lang-home.png" "$side" "$lang home"
  [ "$lang" = zh ] && focus_walk "$id" "$lang"
  echo "$lang home: resident memory $(awk '/^VmRSS:/ {printf "%.1f MB", $2 / 1024}' "/proc/$APP_PID/status")"
  close_app "$id" "$lang: first run"
  check_log "$OUT/$lang-first.log" "$lang: first run"

  # Again without a server: the stored language leads past the chooser, the stored front page
  # fills the home screen.
  stop_server
  open_app "$home" "$OUT/$lang-cached.log" "$lang (second start)" || return
  id=$WINDOW
  check_home "$id" "$OUT/$lang-home-cached.png" "$side" "$lang cached home"
  close_app "$id" "$lang: second run"
  check_log "$OUT/$lang-cached.log" "$lang: second run"
}

rm -f "$OUT"/*.png "$OUT"/*.log
# Nothing has focus when the chooser opens: Down gives it to one of the buttons. Chinese is the
# left one on the screen (the chooser lays out right to left), Uyghur the right one.
run_road zh "Down Left Return" left
run_road ug "Down Right Return" right

e2e_finish "main road end to end: every check passed"
