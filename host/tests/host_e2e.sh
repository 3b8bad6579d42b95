#!/usr/bin/env bash
# sarvek_tv on a virtual X display: the window it opens, the frame it draws, the 16:9 sizing of
# user resizes, and its exit codes when the window is closed or the application cannot start.
# Usage: host_e2e.sh <sarvek_tv> <echo_app_entry.so> <x11_send_delete> <portal_standin>
# Exit code 77 (skipped) when the X tools are missing; without dbus-run-session the light/dark
# checks are left out.
set -u

APP=$(readlink -f "$1")
ECHO_APP=$(readlink -f "$2")
SEND_DELETE=$(readlink -f "$3")
PORTAL=$(readlink -f "$4")
# shellcheck source=SCRIPTDIR/../../tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../tests/e2e/e2e_lib.sh"

e2e_enter_display with-dbus xdotool xwininfo xprop import convert -- "$@"
e2e_init
PORTAL_PID=
trap '[ -n "$PORTAL_PID" ] && kill "$PORTAL_PID" 2>/dev/null; e2e_cleanup' EXIT

geometry() {  # "<x> <y> <width> <height> <map state>"
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3}
    END {print x, y, w, h, m}'
}

size_of() {
  geometry "$1" | awk '{print $3 "x" $4}'
}

# Waits up to 5 s for the window to have the size $2.
expect_size() {
  local id=$1 wanted=$2 what=$3 now
  for _ in $(seq 50); do
    now=$(size_of "$id")
    [ "$now" = "$wanted" ] && return 0
    sleep 0.1
  done
  fail "$what: size $now, expected $wanted"
}

# The window is mapped transparent for the engine's first frame, then made opaque.
wait_until_revealed() {
  local opacity
  for _ in $(seq 100); do
    if [ "$(geometry "$1" | awk '{print $5}')" = IsViewable ]; then
      opacity=$(xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null)
      case "$opacity" in
        *"= 4294967295"* | *"not found"*) return 0 ;;
      esac
    fi
    sleep 0.1
  done
  fail "window not revealed: $(geometry "$1"), $opacity"
}

theme_variant() {
  xprop -id "$1" _GTK_THEME_VARIANT 2>/dev/null | sed -n 's/.* = "\(.*\)"/\1/p'
}

# Waits up to 5 s for the window's theme variant to become $2.
expect_variant() {
  local now
  for _ in $(seq 50); do
    now=$(theme_variant "$1")
    [ "$now" = "$2" ] && return 0
    sleep 0.1
  done
  fail "theme variant \"$now\", expected \"$2\""
}

# The desktop prefers dark applications.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo 1 >"$WORK/colour-scheme"
  coproc PORTAL_RUN { exec "$PORTAL" "$WORK/colour-scheme"; }
  PORTAL_PID=$PORTAL_RUN_PID
  read -r -t 10 _ <&"${PORTAL_RUN[0]}" || fail "the stand-in portal did not start"
fi

# ---- start from another working directory; the window, its frame, focus and hints ----
cd /
start_app "$WORK/home" "$WORK/run1.log"
if ! WIN=$(wait_for_window); then
  fail "no window titled \"Sarvek TV\" appeared"
  cat "$WORK/run1.log"
  exit 1
fi
[ "$(xdotool search --name '^Sarvek TV$' | wc -l)" = 1 ] || fail "more than one window titled \"Sarvek TV\""
wait_until_revealed "$WIN"
read -r X Y W H MAP <<<"$(geometry "$WIN")"
[ "$X $Y ${W}x$H" = "10 10 1280x720" ] || fail "window at $X,$Y ${W}x$H, expected 10,10 1280x720"
[ "$MAP" = IsViewable ] || fail "window map state $MAP"
sleep 0.5
import -window root "$WORK/screen.png"
cp "$WORK/screen.png" "${SARVEK_E2E_SHOT:-/dev/null}" 2>/dev/null
COLOURS=$(convert "$WORK/screen.png" -crop 1280x720+10+10 +repage -format %k info:)
[ "$COLOURS" -gt 1 ] || fail "the window shows a blank frame ($COLOURS colour)"

VIEW=$(xwininfo -children -id "$WIN" | awk '/^ +0x/ {print $1; exit}')
FOCUS=$(xdotool getwindowfocus)
[ -n "$VIEW" ] && [ "$((VIEW))" = "$FOCUS" ] || fail "keyboard focus on $FOCUS, expected the view $VIEW"
xprop -id "$WIN" WM_NORMAL_HINTS | grep -q "minimum size: 800 by 450" \
  || fail "no minimum size 800 x 450: $(xprop -id "$WIN" WM_NORMAL_HINTS)"

# ---- the desktop's light or dark preference reaches the window frame ----
if [ -n "$PORTAL_PID" ]; then
  expect_variant "$WIN" dark
  echo 2 >"$WORK/colour-scheme"
  expect_variant "$WIN" light
  kill "$PORTAL_PID"
  wait "$PORTAL_PID" 2>/dev/null
  PORTAL_PID=
fi

# ---- resizes from outside keep 16:9 unless near the full monitor ----
xdotool windowsize "$WIN" 1000 700
expect_size "$WIN" 1000x562 "bottom-right corner to 1000x700"
xdotool windowsize "$WIN" 1830 1030
sleep 1
expect_size "$WIN" 1830x1030 "near full monitor"
xdotool windowsize "$WIN" 1830 1000
expect_size "$WIN" 1777x1000 "bottom edge to 1000 high"
xdotool windowsize "$WIN" 1830 1000
expect_size "$WIN" 1830x1029 "right edge to 1830 wide"

# ---- closing as a window manager asks for it ends with 0 ----
close_app "$WIN" "close request"

# ---- a window destroyed by another client ends with 0 ----
start_app "$WORK/home" "$WORK/run2.log"
if WIN=$(wait_for_window); then
  wait_until_revealed "$WIN"
  # Without a portal nothing is set.
  [ -z "$(theme_variant "$WIN")" ] || fail "theme variant \"$(theme_variant "$WIN")\" without a portal"
  xdotool windowclose "$WIN"
  expect_exit "$APP_PID" 0 "window destroyed"
  APP_PID=
else
  fail "second start showed no window"
  stop_app
fi

# ---- without its application, or when its entry fails: 1 and no window ----
mkdir -p "$WORK/bare"
cp "$APP" "$WORK/bare/sarvek_tv"
cd "$(dirname "$APP")"   # a data/libapp.so here must not be taken
"$WORK/bare/sarvek_tv" >"$WORK/run3.log" 2>&1
CODE=$?
[ "$CODE" = 1 ] || fail "without data/libapp.so: exit code $CODE, expected 1"

mkdir -p "$WORK/bare/data"
cp "$ECHO_APP" "$WORK/bare/data/libapp.so"
SARVEK_TEST_ENTRY_RESULT=3 "$WORK/bare/sarvek_tv" >"$WORK/run4.log" 2>&1
CODE=$?
[ "$CODE" = 1 ] || fail "failing entry: exit code $CODE, expected 1"
[ -z "$(xdotool search --name '^Sarvek TV$' 2>/dev/null)" ] || fail "a window was left on screen"

if [ "$failures" -gt 0 ]; then
  for log in "$WORK"/run*.log; do echo "--- $log"; cat "$log"; done
fi
e2e_finish "PASS: host end to end"
