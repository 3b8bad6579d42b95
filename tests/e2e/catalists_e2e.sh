#!/usr/bin/env bash
# The list screens of sarvek_tv reached from the home screen by keys only, on a virtual X
# display against the demo server, in Chinese and in Uyghur: a compilation opened from the
# compilation list (channel button, then a tile), the favourites list (top bar), and the
# programmes screen (side menu). Each road starts the program afresh with the language stored;
# every screen is photographed into <out folder> for a person to look at, must differ from the
# home screen it was opened from, and no QML problem may be logged.
# Usage: catalists_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify compare -- "$@"
e2e_init

# Share (0 to 1) of the pixels of picture $1 that differ from picture $2 by more than 10 %.
changed_share() {
  local differing total
  differing=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 | sed 's/[^0-9.e+].*//')
  total=$(identify -format '%[fx:w*h]' "$1")
  awk -v d="$differing" -v t="$total" 'BEGIN { printf "%.3f", d / t }'
}

# check_screen <shot> <home shot> <menu side> <name>: the screen is drawn and is not the home
# screen: the home screen's side menu (a fifth of the width on side $3) shows its current
# channel as a bar of the highlight colour a little above the middle, which no list screen has.
check_screen() {
  local shot=$1 home=$2 side=$3 name=$4 spread share menu
  [ -f "$shot" ] || return
  spread=$(spread_of "$shot")
  share=$(changed_share "$shot" "$home")
  if [ "$side" = left ]; then
    menu=$(colour_in "$shot" 18 8 1 38 '#FF6E40' 12%)
  else
    menu=$(colour_in "$shot" 18 8 81 38 '#FF6E40' 12%)
  fi
  echo "$name: grey-level spread $spread, $share of the pixels changed from the home screen, menu highlight $menu ($shot)"
  above "$spread" 0.05 || fail "$name: the screenshot is blank"
  above "$share" 0.3 || fail "$name: the screen did not change from the home screen"
  above 0.1 "$menu" || fail "$name: the home screen's side menu is still there"
}

# road <lang> <name> <keys>...: a fresh start with the language stored, the home screen
# photographed, then each group of keys pressed and the screen after it photographed as
# <lang>-<name>-<n>.png.
road() {
  local lang=$1 name=$2
  shift 2
  local home="$WORK/$lang-$name"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$home/data/sarvek-tv/preferences.json"
  open_app "$home" "$OUT/$lang-$name.log" "$lang $name" || return
  local id=$WINDOW
  wait_for_pattern "$home/data/sarvek-tv/preferences.json" '"home_cache_9999"' 40 \
    || fail "$lang $name: the home screen did not load its front page"
  sleep 3
  local start="$OUT/$lang-$name-0-home.png"
  screenshot "$id" "$start" "$lang $name: no screenshot of the home screen"
  local n=1 keys side=left
  [ "$lang" = ug ] && side=right
  for keys in "$@"; do
    # shellcheck disable=SC2086
    xdotool key --window "$id" --delay 400 $keys
    # The screen fades in, asks the demo server and draws its pictures.
    sleep 5
    screenshot "$id" "$OUT/$lang-$name-$n.png" "$lang $name: no screenshot after \"$keys\""
    check_screen "$OUT/$lang-$name-$n.png" "$start" "$side" "$lang $name $n"
    n=$((n + 1))
  done
  close_app "$id" "$lang $name"
  check_log "$OUT/$lang-$name.log" "$lang $name"
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
# Down from nothing focused reaches the top bar's first button (watched), the next button in
# reading order is favourites; Down again reaches the carousel's strip, and once more the first
# channel button, the next one is the compilations. Reading order runs right to left in Uyghur.
# The side menu's last entry is the programmes: in Chinese the menu lies left of the top bar's
# first button; in Uyghur it is reached from the first channel button (the nearest entry to its
# right is the fourth); Down stays on the last entry.
for lang in zh ug; do
  next=Right programmes="Down Left Down Down Down Down Down Down Return"
  [ "$lang" = ug ] && next=Left programmes="Down Right Down Right Down Down Down Return"
  road "$lang" collection "Down Down Down $next Return" "Down Return"
  road "$lang" favourites "Down $next Return"
  road "$lang" programmes "$programmes" "Down Right"
done
stop_server

e2e_finish "list screens end to end: every check passed"
