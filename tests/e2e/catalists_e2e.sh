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

# screen_drawn <shot> <home shot> <menu side>: the screen changed (above) and is no longer a bare
# background with a spinner: its reply came and its tiles are drawn (on a busy machine the reply
# can come well after the screen).
screen_drawn() {
  screen_changed "$@" && above "$(spread_of "$1")" 0.05
}

# check_screen <shot> <home shot> <menu side> <name>: the screen is drawn and is not the home
# screen: the home screen's side menu (a fifth of the width on side $3) shows its current
# channel as a bar of the highlight colour a little above the middle, which no list screen has.
# The share of the highlight colour where the home screen's side menu shows its current channel
# (side "left" or "right").
menu_highlight() {
  if [ "$2" = left ]; then
    colour_in "$1" 18 8 1 38 '#FF6E40' 12%
  else
    colour_in "$1" 18 8 81 38 '#FF6E40' 12%
  fi
}

# screen_changed <shot> <home shot> <menu side>: the screen is not the home screen: most of it
# changed, and the home screen's side menu (its current channel a bar of the highlight colour a
# little above the middle, which no list screen has) is gone.
screen_changed() {
  above "$(changed_share "$1" "$2")" 0.3 && above 0.1 "$(menu_highlight "$1" "$3")"
}

# screen_drawn <shot> <home shot> <menu side>: the screen changed (above) and is no longer a bare
# background with a spinner: its reply came and its tiles are drawn (on a busy machine the reply
# can come well after the screen).
screen_drawn() {
  screen_changed "$@" && above "$(spread_of "$1")" 0.05
}

# check_screen <shot> <home shot> <menu side> <name>: the screen is drawn and is not the home
# screen.
check_screen() {
  local shot=$1 home=$2 side=$3 name=$4 spread share menu
  [ -f "$shot" ] || return
  spread=$(spread_of "$shot")
  share=$(changed_share "$shot" "$home")
  menu=$(menu_highlight "$shot" "$side")
  echo "$name: grey-level spread $spread, $share of the pixels changed from the home screen, menu highlight $menu ($shot)"
  above "$spread" 0.05 || fail "$name: the screenshot is blank"
  above "$share" 0.3 || fail "$name: the screen did not change from the home screen"
  above 0.1 "$menu" || fail "$name: the home screen's side menu is still there"
}

# scroll_check <window> <picture prefix> <name>: Down four times scrolls the screen's content;
# nothing of it may cover the top bar (the top 7 % of the window).
scroll_check() {
  local id=$1 prefix=$2 name=$3 minute limit=0.01
  minute=$(date +%H%M)
  screenshot "$id" "$prefix-before-scroll.png" "$name: no screenshot before scrolling"
  press_keys "$id" Down Down Down Down
  screenshot "$id" "$prefix-scrolled.png" "$name: no screenshot after scrolling"
  # A minute turning over between the shots redraws the bar's clock, and the buttons beside it
  # move with its width: about 2 % of the bar.
  [ "$(date +%H%M)" = "$minute" ] || limit=0.05
  topbar_kept "$prefix-before-scroll.png" "$prefix-scrolled.png" 7 "$name" "$limit" \
    || fail "$name: the scrolled content covers the top bar"
}

# road <lang> <name> <keys>...: a fresh start with the language stored, the home screen
# photographed, then each group of keys pressed and the screen after it photographed as
# <lang>-<name>-<n>.png; the group SCROLL scrolls the screen and checks its top bar. A group
# "<keys>|<route>" must open that route (the application logs each screen it opens), so that a
# road that went astray (to a title's page, say) fails rather than passing for a list screen.
road() {
  local lang=$1 name=$2
  shift 2
  local home="$WORK/$lang-$name"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$home/data/sarvek-tv/preferences.json"
  open_app "$home" "$OUT/$lang-$name.log" "$lang $name" || return
  local id=$WINDOW
  wait_for_home "$id" "$home/data/sarvek-tv/preferences.json" "$lang $name" || { close_app "$id" "$lang $name"; return; }
  local start="$OUT/$lang-$name-0-home.png"
  screenshot "$id" "$start" "$lang $name: no screenshot of the home screen"
  local n=1 keys side=left
  [ "$lang" = ug ] && side=right
  for keys in "$@"; do
    if [ "$keys" = SCROLL ]; then
      scroll_check "$id" "$OUT/$lang-$name-$n" "$lang $name"
      continue
    fi
    local route=
    case "$keys" in *"|"*) route=${keys#*|} keys=${keys%%|*} ;; esac
    # shellcheck disable=SC2086
    press_keys "$id" $keys
    if [ -n "$route" ] && ! wait_for_pattern "$OUT/$lang-$name.log" "^opened $route\$" "$E2E_DEADLINE"; then
      fail "$lang $name $n: \"$keys\" did not open $route (opened: $(sed -n 's/^opened //p' "$OUT/$lang-$name.log" | tr '\n' ' '))"
      screenshot "$id" "$OUT/$lang-$name-$n.png" "$lang $name: no screenshot after \"$keys\""
      break
    fi
    # The screen fades in, asks the demo server and draws its pictures.
    shoot_until "$id" "$OUT/$lang-$name-$n.png" "$E2E_DEADLINE" screen_drawn "$start" "$side" >/dev/null
    settle "$id"
    screenshot "$id" "$OUT/$lang-$name-$n.png" "$lang $name: no screenshot after \"$keys\""
    check_screen "$OUT/$lang-$name-$n.png" "$start" "$side" "$lang $name $n"
    n=$((n + 1))
  done
  close_app "$id" "$lang $name"
  check_log "$OUT/$lang-$name.log" "$lang $name"
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
# The first arrow with nothing focused reaches the carousel's strip (the first content item in
# reading order), Down from there the first channel button (straight below it in reading order);
# the next one is the compilations. Reading order runs right to left in Uyghur.
# Up from the strip reaches the top bar's button nearest above it: the search (Chinese) or the
# VIP (Uyghur); favourites is the next button towards the start of the line: Left from the search
# in Chinese, Right twice (past the search) in Uyghur.
# The side menu is entered from the first channel button by Left (Chinese) or Right (Uyghur): the
# page has scrolled the buttons up, so the entry level with them is the fourth or so. The menu is
# left in the direction of its side only, so Down stays on its last entry, the programmes: the
# walk presses it more often than the menu has entries below.
for lang in zh ug; do
  next=Right back=Left favourites="Down Up Left Return"
  [ "$lang" = ug ] && next=Left back=Right favourites="Down Up Right Right Return"
  compilations="Down Down $next Return|/qolpantoplam"
  road "$lang" collection "$compilations" "Down Return|/qolpantoplamitem" SCROLL
  road "$lang" collections "$compilations" SCROLL
  road "$lang" favourites "$favourites|/common"
  road "$lang" programmes "Down Down $back Down Down Down Down Down Return|/programs" "Down Right"
done
stop_server

e2e_finish "list screens end to end: every check passed"
