#!/usr/bin/env bash
# The television short-drama player on a virtual X display (xcb, OpenGL through llvmpipe) as the
# television variant (SARVEK_FORM_FACTOR=tv), against the local HTTPS server with the demo
# catalogue and real libmpv, in both languages: the drawing test of tst_shortplayer opens
# "/shortplayer" with the id of the demo's twelve-episode drama (its portrait clips served),
# waits for the picture, goes Down to the second episode and Up back to the first, expands the
# episode panel and leaves with Back; meanwhile the whole screen is photographed every second
# and two photographs a second apart must differ. The pictures stay in <out folder> for a
# person to look at.
# Usage: tvshortplayer_e2e.sh <tst_shortplayer> <out folder>
# Exit code 77 (skipped) when the X tools are missing.
set -u

TEST=$(readlink -f "$1")
OUT=$(mkdir -p "$2" && readlink -f "$2")

# shellcheck source=SCRIPTDIR/e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"

e2e_enter_display without-dbus import compare -- "$@"
e2e_init
export SARVEK_FORM_FACTOR=tv
export SARVEK_SHORT_SHOTS="$OUT"
rm -f "$OUT"/root-*.png "$OUT"/ug-*.png "$OUT"/zh-*.png

# One language per process, as the program has one window.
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
  grep -E "^(PASS|FAIL|SKIP|Totals)" "$OUT/test-$row.log"
  [ "$status" -eq 0 ] || fail "the drawing test failed in $row (exit $status), see $OUT/test-$row.log"
  check_log "$OUT/test-$row.log" "$row"
done

# Two photographs a second apart differ somewhere while an episode plays.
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
  for name in playing down up expanded; do
    [ -s "$OUT/$lang-$name.png" ] || fail "no picture $lang-$name.png"
  done
done
e2e_finish "short-drama player end to end: passed"
