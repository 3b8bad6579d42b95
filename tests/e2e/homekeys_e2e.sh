#!/usr/bin/env bash
# The home screen walked with the remote's arrow keys on the television form factor
# (SARVEK_FORM_FACTOR=tv, full screen at 1920x1080) in Chinese, against the demo server: from
# arrival the first Down takes the carousel's strip, every further Down goes down the content
# (the channel buttons, then every row) to its foot and never into the side menu or the top bar,
# and Up comes back the same way to the strip. Where the focus lands after each key is read from
# the program's focus log (the logging category sarvek.focus), each step is photographed into
# <out folder>, and every item reached must be shown.
# Usage: homekeys_e2e.sh <sarvek_tv> <sarvek-demo-server> <x11_send_delete> <out folder>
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
export QT_LOGGING_RULES="sarvek.focus.info=true"
export SARVEK_FORM_FACTOR=tv

LOG=
# The last place the focus went: "<names> at <x>,<y> <w>x<h> <shown|not shown>".
last_focus() { grep -a '^focus: ' "$LOG" | tail -1 | sed 's/^focus: //'; }
# The vertical middle of a place as last_focus prints it.
middle_of() { sed -E 's/.* at -?[0-9]+,(-?[0-9]+) [0-9]+x([0-9]+) .*/\1 \2/' <<<"$1" | awk '{ print $1 + $2 / 2 }'; }
names_of() { sed -E 's/ at -?[0-9]+,-?[0-9]+ .*//' <<<"$1"; }

# step <window> <key> <number>: one key, photographed; the place reached (into PLACE) must be
# shown and in the content (never the side menu nor the top bar).
PLACE=
step() {
  local id=$1 key=$2 n=$3
  press_keys "$id" "$key"
  screenshot "$id" "$OUT/step-$(printf '%03d' "$n")-$key.png" "no screenshot after $key $n"
  PLACE=$(last_focus)
  echo "$key $n: $PLACE"
  case "$PLACE" in
    *"not shown") fail "$key $n: the focus went to what is not shown: $PLACE" ;;
  esac
  case "$(names_of "$PLACE")" in
    *sideMenu* | *appBarSlot*) fail "$key $n: the focus left the content for $PLACE" ;;
  esac
}

rm -f "$OUT"/*.png "$OUT"/*.log
home="$WORK/zh-tv"
prefs="$home/data/sarvek-tv/preferences.json"
mkdir -p "$home/data/sarvek-tv"
printf '{"lang":"zh"}' >"$prefs"
start_server "$WORK/server"
LOG="$OUT/zh-tv.log"
if open_app "$home" "$LOG" "zh-tv"; then
  id=$WINDOW
  if wait_for_home "$id" "$prefs" "zh-tv"; then
    n=0
    # Arrival: nothing focused; the first Down takes the strip.
    step "$id" Down $((n += 1))
    place=$PLACE
    case "$(names_of "$place")" in
      thumbnailStrip*) ;;
      *) fail "the first Down went to $place, not the carousel's strip" ;;
    esac
    # Down to the foot: each step lower on the screen, until the focus stays.
    rows=0
    for _ in $(seq 1 60); do
      before=$place
      step "$id" Down $((n += 1))
      place=$PLACE
      [ "$place" = "$before" ] && break
      [ "$(names_of "$place")" = "$(names_of "$before")" ] && break
      rows=$((rows + 1))
      awk -v a="$(middle_of "$place")" -v b="$(middle_of "$before")" 'BEGIN { exit !(a > b) }' \
        || fail "Down $n went up: from $before to $place"
    done
    [ "$rows" -ge 8 ] || fail "Down passed only $rows rows"
    # Up back to the strip: each step higher on the screen.
    for _ in $(seq 1 120); do
      before=$place
      step "$id" Up $((n += 1))
      place=$PLACE
      case "$(names_of "$place")" in thumbnailStrip*) break ;; esac
      [ "$(names_of "$place")" = "$(names_of "$before")" ] && { fail "Up stayed on $place"; break; }
      awk -v a="$(middle_of "$place")" -v b="$(middle_of "$before")" 'BEGIN { exit !(a < b) }' \
        || fail "Up $n went down: from $before to $place"
    done
    case "$(names_of "$place")" in
      thumbnailStrip*) ;;
      *) fail "Up did not come back to the carousel's strip: $place" ;;
    esac
  fi
  close_app "$id" "zh-tv"
  check_log "$LOG" "zh-tv"
fi
stop_server

e2e_finish "home keys end to end: every check passed"
