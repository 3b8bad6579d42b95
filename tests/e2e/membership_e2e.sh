#!/usr/bin/env bash
# Buying membership end to end: sarvek_tv on a virtual X display against the demo server, with
# the demo non-member 1002 stored as the signed-in user. The top bar's VIP button opens the
# purchase page, whose code box must show a QR code that zbar reads back as the demo server's
# confirm address; scripts/demo-confirm.sh pays the newest order (the phone's part); the page
# then says "支付成功", stores the user with the plan's days and goes back by itself; the member
# centre's card shows the new days. Once in Chinese and once in Uyghur, and once more in each as
# the television form factor. The screenshots stay in <out folder> for a person to look at.
# Usage: membership_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <confirm script> <out folder>
# Exit code 77 (skipped) when the X tools or zbarimg are missing.
set -u

APP=$(readlink -f "$1")
SERVER=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
CONFIRM=$(readlink -f "$4")
OUT=$(mkdir -p "$5" && readlink -f "$5")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xprop import convert identify zbarimg curl -- "$@"
e2e_init

# Clicks the point at $2 % and $3 % of the width and height of window $1.
click_at() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  click_and_wait "$1" $((WIDTH * $2 / 100)) $((HEIGHT * $3 / 100))
}

# One run: language $1, form factor $2 ("desktop" or "tv").
run_purchase() {
  local lang=$1 form=$2 name="$1-$2"
  local home="$WORK/$name"
  local prefs="$home/data/sarvek-tv/preferences.json"
  start_server "$WORK/server-$name"
  mkdir -p "$home/data/sarvek-tv"
  # Signed in as the demo non-member 1002, language chosen, first player.
  cat >"$prefs" <<EOF
{"lang": "$lang", "bofag": "1", "Tokens": "1002",
 "Userinfo": "{\"id\":1002,\"nickName\":\"Demo\",\"end_time\":0,\"phone\":\"13800001002\",\"web_openid\":\"wx-1002\"}"}
EOF
  chmod 600 "$prefs"
  if [ "$form" = tv ]; then export SARVEK_FORM_FACTOR=tv; else unset SARVEK_FORM_FACTOR; fi
  if ! open_app "$home" "$OUT/$name.log" "$name"; then
    stop_server
    return
  fi
  local id=$WINDOW
  # Past the splash to the home screen.
  wait_for_home "$id" "$prefs" "$name" || { close_app "$id" "$name"; stop_server; return; }
  # The VIP button of the home screen's top bar: near the end of the reading direction.
  if [ "$lang" = zh ]; then click_at "$id" 82 4; else click_at "$id" 18 4; fi
  # The code box's picture comes from the server: photograph until it reads.
  shoot_until "$id" "$OUT/$name-vip.png" "$E2E_DEADLINE" qr_reads >/dev/null
  local code
  code=$(zbarimg --quiet --raw "$OUT/$name-vip.png" 2>/dev/null | head -1)
  echo "$name: the code box reads \"$code\""
  case "$code" in
    *"/demo/confirm"*) ;;
    *) fail "$name: the code box holds no confirm address" ;;
  esac
  # The phone pays the newest order.
  SARVEK_DEMO_PORT=${SARVEK_API_HOST##*:} SARVEK_DEMO_DIR="$WORK/server-$name" "$CONFIRM" order >/dev/null \
    || fail "$name: the demo server confirmed no order"
  wait_for_pattern "$prefs" 'end_time\\":3[0-9]' "$E2E_DEADLINE" || fail "$name: the stored user did not get the plan's days"
  # "支付成功" replaces the code box.
  shoot_until "$id" "$OUT/$name-paid.png" "$E2E_DEADLINE" qr_gone >/dev/null \
    || fail "$name: the code box still shows its code after the payment"
  # The page goes back by itself 5 s after the payment: the home screen again.
  shoot_until "$id" "$OUT/$name-after.png" "$E2E_DEADLINE" home_drawn >/dev/null \
    || fail "$name: the purchase page did not go back by itself"
  settle "$id"
  # The member centre: the avatar button at the very end of the top bar.
  if [ "$lang" = zh ]; then click_at "$id" 92 4; else click_at "$id" 8 4; fi
  screenshot "$id" "$OUT/$name-member.png" "$name: no screenshot of the member centre"
  close_app "$id" "$name"
  check_log "$OUT/$name.log" "$name"
  stop_server
}

rm -f "$OUT"/*.png "$OUT"/*.log
run_purchase zh desktop
run_purchase ug desktop
run_purchase zh tv
run_purchase ug tv

e2e_finish "membership end to end: every check passed"
