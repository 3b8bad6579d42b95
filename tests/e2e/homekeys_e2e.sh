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
last_focus() { grep -a 'sarvek.focus: focus: ' "$LOG" | tail -1 | sed 's/.*sarvek.focus: focus: //'; }
names_of() { sed -E 's/ at -?[0-9]+,-?[0-9]+ .*//' <<<"$1"; }
# The part of the home screen a place lies in: the strip, the channel buttons or a row.
home_part() { names_of "$1" | tr '/' '\n' | grep -E -m1 '^(thumbnailStrip|cateButtonRow|row_.*)$'; }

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
    # Down to the foot, one part of the page after the other in the page's order (never back to
    # one passed), until the focus stays.
    parts=(thumbnailStrip)
    for _ in $(seq 1 60); do
      before=$place
      step "$id" Down $((n += 1))
      place=$PLACE
      [ "$(names_of "$place")" = "$(names_of "$before")" ] && break
      part=$(home_part "$place")
      if [ "$part" != "${parts[-1]}" ]; then
        printf '%s\n' "${parts[@]}" | grep -qx -- "$part" && fail "Down $n went back up to $part: $place"
        parts+=("$part")
      fi
    done
    echo "Down passed: ${parts[*]}"
    [ "${#parts[@]}" -ge 9 ] || fail "Down passed only ${#parts[@]} parts of the page"
    # Up back to the strip through the same parts in the opposite order.
    at=$((${#parts[@]} - 1))
    for _ in $(seq 1 120); do
      before=$place
      step "$id" Up $((n += 1))
      place=$PLACE
      [ "$(names_of "$place")" = "$(names_of "$before")" ] && { fail "Up stayed on $place"; break; }
      part=$(home_part "$place")
      while [ "$at" -ge 0 ] && [ "${parts[$at]}" != "$part" ]; do at=$((at - 1)); done
      [ "$at" -ge 0 ] || { fail "Up $n went to $part, not on the way back: $place"; break; }
      [ "$part" = thumbnailStrip ] && break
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
