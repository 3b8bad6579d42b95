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

# The splash is drawn (not blank) and, with $2 = yes, its posters have fanned out in the lower
# middle of the screen.
splash_drawn() {
  local shot=$1 posters=$2 whole fan
  whole=$(spread_of "$shot")
  # Where the fan of posters lies: the lower middle of the screen.
  fan=$(spread_of "$shot" 60 22 20 64)
  echo "grey-level spread $whole over the screen, $fan over the poster fan ($shot)"
  above "$whole" 0.05 || return 1
  [ "$posters" = yes ] && ! above "$fan" 0.08 && return 1
  return 0
}

# One start with the language $1 stored ("-": none); the splash is photographed until it is
# drawn, with the posters fanned out when $3 = yes.
run_language() {
  local lang=$1 name=$2 posters=$3
  local home="$WORK/$name"
  local prefs="$home/data/sarvek-tv/preferences.json"
  mkdir -p "$home/data/sarvek-tv"
  if [ "$lang" != "-" ]; then
    printf '{"lang":"%s"}' "$lang" >"$prefs"
  fi
  open_app "$home" "$OUT/splash-$name.log" "$name" || return
  local shot="$OUT/splash-$name.png"
  rm -f "$shot"
  echo -n "$name: "
  if ! shoot_until "$WINDOW" "$shot" "$E2E_DEADLINE" splash_drawn "$posters"; then
    if [ "$posters" = yes ]; then fail "$name: blank, or no posters in the fan"; else fail "$name: the screenshot is blank"; fi
  fi
  wait_for_pattern "$prefs" '"bofag": *"1"' "$E2E_DEADLINE" || fail "$name: no player choice stored"
  wait_for_pattern "$prefs" '"Setting"' "$E2E_DEADLINE" || fail "$name: the server settings were not stored"
  stop_app
  check_log "$OUT/splash-$name.log" "$name"
  if [ "$lang" = "-" ]; then
    grep -q '"lang"' "$prefs" && fail "$name: a language was stored without a choice"
  fi
}

run_language ug ug yes
run_language zh zh yes
run_language - fresh no

e2e_finish "splash end to end: every check passed"
