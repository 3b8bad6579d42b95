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

# The dialog's focused button is orange, in the middle of the screen; nothing else there is.
# The box of the "yes" button (width, height, left, top in percent of the 1280 x 720 window),
# fitting it closely so that the edge band lies on the button's own edges: at the reading side's
# start, a little lower in Uyghur, whose question takes two lines.
yes_box() { if [ "$1" = ug ]; then echo "6 5 52 51"; else echo "5 5 43 50"; fi; }

question_drawn() { orange_in "$1" 40 20 30 40 0.01 "the dialog's area" 8%; }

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
  wait_for_home "$id" "$home/data/sarvek-tv/preferences.json" "$name" || { stop_app; return; }
  xdotool key --window "$id" Escape
  # The question fades in over 150 ms.
  local shot="$WORK/question.png"
  [ "$round" = 1 ] && shot="$OUT/$lang-question.png"
  echo -n "$name: "
  shoot_until "$id" "$shot" "$E2E_DEADLINE" question_drawn || fail "$name: no focused button in the question"
  settle "$id"
  screenshot "$id" "$shot" "$name: no screenshot of the question"
  if [ "$round" = 1 ]; then
    # "Yes" takes the focus from "no": its focus mark stands out on the button.
    press_keys "$id" "$toward_yes"
    screenshot "$id" "$OUT/$lang-question-yes.png" "$name: no screenshot of the question"
    focus_mark "$shot" "$OUT/$lang-question-yes.png" $(yes_box "$lang") "$name yes button" \
      || fail "$name: the focused \"yes\" has no visible focus mark"
  fi
  # Arrows to every side: the focus must stay on the question's two buttons. The question is
  # at rest, and keys arrive in order.
  xdotool key --window "$id" --delay 100 Left Right Up Down "$toward_yes" "$toward_yes" Return 2>/dev/null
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
