#!/usr/bin/env bash
# The browsing screens of sarvek_tv on a virtual X display against the demo server, reached
# from the home screen by keys only, in Uyghur (right to left):
#  - the category filter from the "comedy" channel button, its channel row set to "All" and
#    the grid paged to its end (the last comedy, on the second page, is fetched);
#  - search on the television form: "تب" typed on the on-screen keyboard finds
#    "تەڭرىتاغ بۈركۈتى" by its initials;
#  - the short-drama catalogue from its channel in the side menu, then a category of it chosen.
# The screenshots stay in <out folder> for a person to look at.
# Usage: browse_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool import convert identify -- "$@"
e2e_init

# press <key>...: one key at a time, each drawn and at rest before the next.
press() {
  press_keys "$WINDOW" "$@"
}

# times <n> <key>: the key n times.
times() {
  local i
  for i in $(seq "$1"); do press "$2"; done
}

# A fresh home folder with the language $1 already chosen, the application started and its
# home screen drawn; then the key $4 (Right when not given, none when empty).
start_home() {
  local lang=$1 form=$2 home=$3 first=${4-Right}
  mkdir -p "$home/data/sarvek-tv"
  echo "{\"lang\":\"$lang\"}" >"$home/data/sarvek-tv/preferences.json"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv; else unset SARVEK_FORM_FACTOR; fi
  open_app "$home" "$OUT/$lang-$form.log" "$lang $form" || return 1
  wait_for_home "$WINDOW" "$home/data/sarvek-tv/preferences.json" "$lang $form" \
    || { close_app "$WINDOW" "$lang $form"; return 1; }
  # The first Right reaches the carousel's thumbnail strip.
  [ -z "$first" ] || press "$first"
  return 0
}

# shot <name>: a screenshot once the window is at rest, checked not to be blank.
shot() {
  settle "$WINDOW"
  screenshot "$WINDOW" "$OUT/$1.png" "$1: no screenshot"
  [ -f "$OUT/$1.png" ] || return
  local spread
  spread=$(spread_of "$OUT/$1.png")
  echo "$1: grey-level spread $spread ($OUT/$1.png)"
  above "$spread" 0.04 || fail "$1: the screenshot is blank"
}

# The search results beside the television keyboard hold a poster.
results_shown() { above "$(spread_of "$1" 50 50 5 10)" 0.06; }

run_language() {
  local lang=$1
  # Towards the start and the end of the reading direction.
  local START=Right END=Left
  [ "$lang" = zh ] && START=Left END=Right

  # ---- the category filter, paged -------------------------------------------------
  local home="$WORK/$lang-category"
  if [ -z "${ONLY_SEARCH:-}" ] && start_home "$lang" desktop "$home"; then
    # Down to the first channel button, along to "comedy" (category?qogtur=54&tur=3).
    press Down
    times 4 "$END"
    press Return
    shot "$lang-category"
    # The type row's "All": all films of the channel, more than three pages.
    # The first arrow on the page, with nothing focused, reaches the first chip row (the
    # channel row); along to its "All": comedies of every channel, two pages.
    press Down
    times 10 "$START"
    press Return
    shot "$lang-category-all"
    # From the row's first chip straight down the chip rows into the grid, to its end.
    times 3 "$START"
    times 12 Down
    shot "$lang-category-end"
    if ! wait_until "$E2E_DEADLINE" grep -raq "posters/2074.png" "$home/cache" "$home/data"; then
      fail "$lang: the second page of comedies was not shown"
    fi
    close_app "$WINDOW" "$lang: category"
    check_log "$OUT/$lang-desktop.log" "$lang: category"
  fi

  # ---- search on the television keyboard ------------------------------------------
  home="$WORK/$lang-search"
  if start_home "$lang" tv "$home" ""; then
    # The first arrow, with nothing focused, reaches the carousel's thumbnail strip; Up from
    # it lands on the top bar's membership button, and one button back in reading order is
    # search.
    press Down Up "$START" Return
    shot "$lang-search-tv"
    # The first arrow on the search page reaches the keyboard's first key; along to it
    # anyway, then ت and ب.
    press Down
    times 3 "$START"
    press Down
    times 3 "$END"
    press Return
    times 2 "$START"
    press Return
    # The results stand beside the keyboard: empty before, a poster once the text is typed.
    shoot_until "$WINDOW" "$OUT/$lang-search-tv-typed.png" "$E2E_DEADLINE" results_shown >/dev/null
    local before after
    before=$(spread_of "$OUT/$lang-search-tv.png" 50 50 5 10)
    after=$(spread_of "$OUT/$lang-search-tv-typed.png" 50 50 5 10)
    echo "$lang search: grey-level spread of the results $before before typing, $after after"
    above "$before" 0.04 && fail "$lang: results shown before anything was typed"
    above "$after" 0.06 || fail "$lang: the typed search showed no result"
    close_app "$WINDOW" "$lang: search"
    check_log "$OUT/$lang-tv.log" "$lang: search"
  fi

  # ---- the short-drama catalogue ------------------------------------------------
  home="$WORK/$lang-short"
  if [ -z "${ONLY_SEARCH:-}" ] && start_home "$lang" desktop "$home"; then
    # From the first channel button into the side menu (its cartoon channel), down to the
    # short-drama channel.
    press Down "$START" Down Return
    wait_for_pattern "$home/data/sarvek-tv/preferences.json" '"short_films_cache_57"' "$E2E_DEADLINE" \
      || fail "$lang: the short-drama channel was not stored"
    shot "$lang-shortfilms"
    # Into the carousel, down to the category buttons, the second one chosen.
    press Down Down "$END" Return Down
    shot "$lang-shortfilms-category"
    close_app "$WINDOW" "$lang: short films"
    check_log "$OUT/$lang-desktop.log" "$lang: short films"
  fi
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
run_language ug
# The key paths of the Chinese (left-to-right) home screen are not scripted yet; the pages
# themselves are drawn in both languages by tst_browse, which saves them with
# SARVEK_SHOTS=<folder>.
stop_server

e2e_finish "browsing end to end: every check passed"
