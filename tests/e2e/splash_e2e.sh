#!/usr/bin/env bash
# sarvek_tv on a virtual X display against the demo server: the start-up stores what it should,
# and the window shows the splash screen (art, logo, the poster fan, no QML errors) in both
# interface languages. The screenshots stay in <out folder> for a person to look at.
# Usage: splash_e2e.sh <sarvek_tv> <sarvek-demo-server> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
OUT=$(mkdir -p "$3" && readlink -f "$3")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display without-dbus xdotool xprop import convert identify -- "$@"
e2e_init
start_server "$WORK/server"

# One start with the language $1 stored ("-": none); the splash is photographed $2 s after the
# first frame, when the posters ($4 = yes) should have fanned out.
run_language() {
  local lang=$1 wait=$2 name=$3 posters=$4
  local home="$WORK/$name"
  mkdir -p "$home/data/sarvek-tv"
  if [ "$lang" != "-" ]; then
    printf '{"lang":"%s"}' "$lang" >"$home/data/sarvek-tv/preferences.json"
  fi
  open_app "$home" "$OUT/splash-$name.log" "$name" || return
  local id=$WINDOW
  sleep "$wait"
  local shot="$OUT/splash-$name.png"
  rm -f "$shot"
  screenshot "$id" "$shot" "$name: no screenshot"
  stop_app

  if [ -f "$shot" ]; then
    local whole fan
    whole=$(spread_of "$shot")
    # Where the fan of posters lies: the lower middle of the screen.
    fan=$(spread_of "$shot" 60 22 20 64)
    echo "$name: grey-level spread $whole over the screen, $fan over the poster fan ($shot)"
    above "$whole" 0.05 || fail "$name: the screenshot is blank"
    if [ "$posters" = yes ]; then
      above "$fan" 0.08 || fail "$name: no posters in the fan"
    fi
  fi
  check_log "$OUT/splash-$name.log" "$name"
  local prefs="$home/data/sarvek-tv/preferences.json"
  grep -q '"bofag": *"1"' "$prefs" 2>/dev/null || fail "$name: no player choice stored"
  grep -q '"Setting"' "$prefs" 2>/dev/null || fail "$name: the server settings were not stored"
  if [ "$lang" = "-" ]; then
    grep -q '"lang"' "$prefs" && fail "$name: a language was stored without a choice"
  fi
}

run_language ug 4 ug yes
run_language zh 4 zh yes
run_language - 1.5 fresh no

e2e_finish "splash end to end: every check passed"
