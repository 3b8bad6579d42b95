#!/usr/bin/env bash
# Quitting sarvek_tv from the home screen's exit question, on a virtual X display against the
# demo server: Back opens the question with "no" focused (photographed), the arrows move to
# "yes", OK ends the program, and it must end with exit code 0, every time. In both languages,
# <rounds> times each (default 3), with the stored language leading past the chooser.
# Usage: exit_e2e.sh <sarvek_tv> <sarvek-demo-server> <out folder> [rounds]
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
OUT=$(mkdir -p "$3" && readlink -f "$3")
ROUNDS=${4:-3}

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify -- "$@"
e2e_init

# One round: start with the language $1 stored, wait for the home screen, open the question,
# move to "yes" with the key $2 and confirm. The first round of a language is photographed.
run_round() {
  local lang=$1 toward_yes=$2 round=$3
  local home="$WORK/$lang-$round" name="$lang round $round"
  mkdir -p "$home/data/sarvek-tv"
  printf '{"lang":"%s"}' "$lang" >"$home/data/sarvek-tv/preferences.json"
  open_app "$home" "$OUT/$lang-$round.log" "$name" || return
  local id=$WINDOW
  # The splash counts 6 s, then the home screen asks for the front page, stores and draws it.
  wait_for_pattern "$home/data/sarvek-tv/preferences.json" '"home_cache_9999"' 40 \
    || fail "$name: the home screen did not load its front page"
  sleep 2
  xdotool key --window "$id" Escape
  # The question fades in over 150 ms; a loaded machine draws slowly, so look a few times.
  sleep 1
  if [ "$round" = 1 ]; then
    local shot="$OUT/$lang-question.png" focused=0
    for _ in 1 2 3 4 5 6; do
      screenshot "$id" "$shot" "$name: no screenshot of the question"
      [ -f "$shot" ] || break
      # The dialog's focused button is orange, in the middle of the screen; nothing else there is.
      focused=$(colour_in "$shot" 40 20 30 40 '#FF6E40' 8%)
      above "$focused" 0.01 && break
      sleep 1.5
    done
    echo "$name: share of the focused button's colour in the dialog's area $focused ($shot)"
    above "$focused" 0.01 || fail "$name: no focused button in the question"
  fi
  # Arrows to every side first: the focus must stay on the question's two buttons.
  xdotool key --window "$id" --delay 150 Left Right Up Down "$toward_yes" "$toward_yes"
  sleep 0.3
  xdotool key --window "$id" Return
  expect_exit "$APP_PID" 0 "$name: quitting from the question"
  APP_PID=
  check_log "$OUT/$lang-$round.log" "$name"
}

rm -f "$OUT"/*.png "$OUT"/*.log
start_server "$WORK/server"
for round in $(seq "$ROUNDS"); do
  # "Yes" stands on the reading side's start: the right in Uyghur, the left in Chinese.
  run_round ug Right "$round"
  run_round zh Left "$round"
done
stop_server

e2e_finish "exit question end to end: every check passed"
