#!/usr/bin/env bash
# The long-form player on a virtual X display (xcb, OpenGL through llvmpipe) against the local
# HTTPS test server and real libVLC, in both languages: the drawing test of tst_windowsplayer
# opens "/windowsplayer" with a "Movie/index" record of a paid series (its addresses on a served
# clip), checks that the picture moves, that Up shows the bars, the popups, full screen by double
# click and Back; meanwhile the whole screen is photographed every second and two photographs a
# second apart must differ. The pictures stay in <out folder> for a person to look at.
# Usage: player_e2e.sh <tst_windowsplayer> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

TEST=$(readlink -f "$1")
OUT=$(mkdir -p "$2" && readlink -f "$2")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display without-dbus import compare -- "$@"
e2e_init
export SARVEK_VLC_AOUT=${SARVEK_VLC_AOUT:-alsa:null}
export SARVEK_PLAYER_SHOTS="$OUT"
rm -f "$OUT"/root-*.png

# One language per process, as the program has one window (a second OpenGL window in the same
# process keeps showing its first video frame under Qt 6.4).
n=0
for row in uyghur chinese; do
  "$TEST" "screen:$row" >"$OUT/test-$row.log" 2>&1 &
  TEST_PID=$!
  # A photograph every second while the test runs (a sample of the screen, not a wait).
  while kill -0 "$TEST_PID" 2>/dev/null; do
    sleep 1
    n=$((n + 1))
    import -window root "$OUT/root-$(printf %03d $n).png" 2>/dev/null
  done
  wait "$TEST_PID"
  status=$?
  grep -E "^(PASS|FAIL|Totals)" "$OUT/test-$row.log"
  [ "$status" -eq 0 ] || fail "the drawing test failed in $row (exit $status), see $OUT/test-$row.log"
  check_log "$OUT/test-$row.log" "$row"
done

# Two photographs a second apart differ somewhere while the clip plays.
moving=0
previous=
for shot in "$OUT"/root-*.png; do
  if [ -n "$previous" ]; then
    diff=$(compare -metric AE -fuzz 5% "$previous" "$shot" null: 2>&1 | awk '{print int($1)}')
    [ "${diff:-0}" -gt 2000 ] && moving=$((moving + 1))
  fi
  previous=$shot
done
echo "photographs of the whole screen: $n, consecutive pairs that differ: $moving"
[ "$moving" -ge 2 ] || fail "the screen did not change between photographs a second apart"
for lang in ug zh; do
  for name in playing-1 playing-2 bar popups; do
    [ -s "$OUT/$lang-$name.png" ] || fail "no picture $lang-$name.png"
  done
done
e2e_finish "player end to end: passed"
