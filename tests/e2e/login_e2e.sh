#!/usr/bin/env bash
# Signing in to sarvek_tv on a virtual X display against the demo server, as a person would:
# the home screen's WeChat button opens the QR code, which must decode to the demo server's
# confirm address, and scripts/demo-confirm.sh "scans" it; the phone button opens phone mode,
# where the number is typed, the code the demo server logged is typed, and the user is signed
# in. The program's output must hold neither the number nor the code. The same screens are
# photographed in both languages and on the television form factor (number pad included).
# Usage: login_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
OUT=$(mkdir -p "$4" && readlink -f "$4")
CONFIRM=$(readlink -f "$(dirname "$0")/../../scripts/demo-confirm.sh")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify zbarimg curl -- "$@"
e2e_init

PHONE=13912340000

# click <x> <y>: a click at a point of the window given in design units of the 1920 x 1080
# frame: the desktop window is 1280 x 720, the television one fills the 1920 x 1080 screen.
click() {
  local width
  width=$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  click_and_wait "$WINDOW" "$(($1 * ${width:-1280} / 1920))" "$(($2 * ${width:-1280} / 1920))"
}

# A fresh user folder in language $2, the server's files in $1's server folder.
fresh_home() {
  rm -rf "$1"
  mkdir -p "$1/data/sarvek-tv"
  echo "{\"lang\": \"$2\"}" >"$1/data/sarvek-tv/preferences.json"
}

confirm() {
  SARVEK_DEMO_PORT=${SARVEK_API_HOST##*:} SARVEK_DEMO_DIR="$SERVER_DIR" "$CONFIRM" "$@"
}

# The home screen's guest buttons, in the side menu (at the left for Chinese, at the right
# for Uyghur).
open_login() {
  local lang=$1 which=$2 x=190 y
  [ "$lang" = ug ] && x=1730
  y=285
  [ "$which" = phone ] && y=350
  click "$x" "$y"
}

prefs_of() { echo "$1/data/sarvek-tv/preferences.json"; }

# WeChat sign-in: the code on the screen decodes to the confirm address; the command confirms
# it and the user 1002 is stored.
qr_road() {
  local lang=$1 form=$2 name="$1-$2"
  local home="$WORK/$name-qr"
  fresh_home "$home" "$lang"
  open_app "$home" "$OUT/$name-qr.log" "$name qr" || return
  wait_for_home "$WINDOW" "$(prefs_of "$home")" "$name qr" || { close_app "$WINDOW" "$name qr"; return; }
  screenshot "$WINDOW" "$OUT/$name-home.png" "$name: no screenshot of the home screen"
  open_login "$lang" wechat
  wait_for_pattern "$SERVER_DIR.log" "Sign-in QR code .* is waiting" "$E2E_DEADLINE" || fail "$name: no QR code was asked for"
  # The picture comes from the server and fades in: photograph until it reads.
  local decoded=
  shoot_until "$WINDOW" "$OUT/$name-qr.png" "$E2E_DEADLINE" qr_reads
  decoded=$(zbarimg -q --raw "$OUT/$name-qr.png" 2>/dev/null)
  echo "$name: the QR code on the screen reads $decoded"
  case "$decoded" in
    "https://$SARVEK_API_HOST/demo/confirm?scene="*) ;;
    *) fail "$name: the screen shows no QR code of the confirm address" ;;
  esac
  confirm signin >/dev/null || fail "$name: the confirm command found nothing waiting"
  wait_for_pattern "$(prefs_of "$home")" '"Tokens": *"1002"' "$E2E_DEADLINE" || fail "$name: the user was not stored"
  settle "$WINDOW"
  screenshot "$WINDOW" "$OUT/$name-signed-in.png" "$name: no screenshot after the sign-in"
  close_app "$WINDOW" "$name qr"
  check_log "$OUT/$name-qr.log" "$name qr"
}

# Phone sign-in on the desktop: typed number, the logged code, signed in; the program's output
# holds neither.
phone_road() {
  local lang=$1 name="$1-desktop"
  local home="$WORK/$name-phone"
  fresh_home "$home" "$lang"
  open_app "$home" "$OUT/$name-phone.log" "$name phone" || return
  wait_for_home "$WINDOW" "$(prefs_of "$home")" "$name phone" || { close_app "$WINDOW" "$name phone"; return; }
  open_login "$lang" phone
  screenshot "$WINDOW" "$OUT/$name-phone.png" "$name: no screenshot of phone mode"
  local cx
  cx=$(centre_x "$lang")
  click "$cx" 610                # the number field
  xdotool type --delay 60 "$PHONE"
  click $((cx + 138)) 702        # get code
  wait_for_pattern "$SERVER_DIR.log" "sign-in code [0-9]*" "$E2E_DEADLINE" || fail "$name: no code was sent"
  local code
  code=$(sed -n 's/.*sign-in code \([0-9]*\).*/\1/p' "$SERVER_DIR.log" | tail -1)
  click $((cx - 95)) 702         # the code field
  xdotool type --delay 60 "$code"
  settle "$WINDOW"
  screenshot "$WINDOW" "$OUT/$name-phone-filled.png" "$name: no screenshot of the filled form"
  click "$cx" 794                # sign in
  wait_for_pattern "$(prefs_of "$home")" '"Tokens"' "$E2E_DEADLINE" || fail "$name: the phone user was not stored"
  grep -q "\"web_openid\\\\\": *\\\\\"$PHONE" "$(prefs_of "$home")" 2>/dev/null \
    || grep -q "web_openid.*$PHONE" "$(prefs_of "$home")" || fail "$name: the stored user is not the phone-only account"
  settle "$WINDOW"
  screenshot "$WINDOW" "$OUT/$name-phone-signed-in.png" "$name: no screenshot after the phone sign-in"
  # The phone-only user's VIP button asks for the WeChat binding first; the command binds.
  if [ "$lang" = ug ]; then click 360 39; else click 1574 39; fi
  wait_for_pattern "$SERVER_DIR.log" "Binding QR code .* is waiting" "$E2E_DEADLINE" || fail "$name: no binding code was asked for"
  shoot_until "$WINDOW" "$OUT/$name-binding.png" "$E2E_DEADLINE" qr_reads >/dev/null \
    || fail "$name: the binding dialog shows no readable code"
  screenshot "$WINDOW" "$OUT/$name-binding.png" "$name: no screenshot of the binding dialog"
  confirm binding >/dev/null || fail "$name: the confirm command found no binding"
  wait_for_pattern "$(prefs_of "$home")" 'wx-' "$E2E_DEADLINE" || fail "$name: the refreshed user was not stored after the binding"
  settle "$WINDOW"
  screenshot "$WINDOW" "$OUT/$name-bound.png" "$name: no screenshot after the binding"
  close_app "$WINDOW" "$name phone"
  check_log "$OUT/$name-phone.log" "$name phone"
  if grep -q -e "$PHONE" -e "$code" "$OUT/$name-phone.log"; then
    fail "$name: the program's output holds the number or the code"
  fi
  grep -q "$PHONE" "$SERVER_DIR.log" && fail "$name: the demo server logged the whole number"
}

# The middle of the content panel beside the mode tiles (the tiles stand at the start of the
# reading direction).
centre_x() { if [ "$1" = ug ]; then echo 860; else echo 1060; fi; }

# Television: phone mode with its tiles and the number pad, entered with the remote's keys.
tv_phone_screens() {
  local lang=$1 name="$1-tv"
  local home="$WORK/$name-phone"
  fresh_home "$home" "$lang"
  open_app "$home" "$OUT/$name-phone.log" "$name phone" || return
  wait_for_home "$WINDOW" "$(prefs_of "$home")" "$name phone" || { close_app "$WINDOW" "$name phone"; return; }
  open_login "$lang" phone
  screenshot "$WINDOW" "$OUT/$name-phone.png" "$name: no screenshot of phone mode"
  click "$(centre_x "$lang")" 610   # the number tile opens the pad
  # "7" has the focus: 7, then 1 (two rows down), 3 (right twice), OK each time.
  press_keys "$WINDOW" Return Down Down Return Right Right Return
  screenshot "$WINDOW" "$OUT/$name-pad.png" "$name: no screenshot of the number pad"
  press_keys "$WINDOW" Escape
  screenshot "$WINDOW" "$OUT/$name-pad-cancelled.png" "$name: no screenshot after the pad"
  close_app "$WINDOW" "$name phone"
  check_log "$OUT/$name-phone.log" "$name phone"
}

rm -f "$OUT"/*.png "$OUT"/*.log
for lang in zh ug; do
  SERVER_DIR="$WORK/server-$lang"
  start_server "$SERVER_DIR"
  unset SARVEK_FORM_FACTOR
  qr_road "$lang" desktop
  phone_road "$lang"
  export SARVEK_FORM_FACTOR=tv
  qr_road "$lang" tv
  tv_phone_screens "$lang"
  unset SARVEK_FORM_FACTOR
  stop_server
done

e2e_finish "sign-in end to end: every check passed"
