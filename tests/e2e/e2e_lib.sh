# shellcheck shell=bash
# Shared by the end-to-end scripts that drive sarvek_tv on a virtual X display; sourced, never
# run. Globals it uses: APP (the sarvek_tv to start), SERVER (sarvek-demo-server), SEND_DELETE
# (x11_send_delete), WORK (a scratch folder, removed at exit), APP_PID, SERVER_PID, WINDOW, failures.

failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# e2e_enter_display <with-dbus|without-dbus> <tool>... -- <the script's arguments>
# Re-runs the calling script on a 1920x1080 virtual screen (in a D-Bus session of its own when
# asked for and dbus-run-session is there) and returns at once inside that re-run. Exits with 77
# (skipped) when xvfb-run or one of the tools is missing.
e2e_enter_display() {
  [ -n "${SARVEK_E2E_DISPLAY:-}" ] && return 0
  local dbus=$1 tool
  shift
  local tools=(xvfb-run)
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    tools+=("$1")
    shift
  done
  shift
  for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  export SARVEK_E2E_DISPLAY=1
  # -noreset: with its last client gone an X server resets, and a client connecting in that
  # moment is refused ("could not connect to display"), which an application started right after
  # the previous one quit would meet now and then.
  local screen="-screen 0 1920x1080x24 -noreset"
  if [ "$dbus" = with-dbus ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- xvfb-run -a -s "$screen" bash "$0" "$@"
  fi
  exec xvfb-run -a -s "$screen" bash "$0" "$@"
}

# Inside the virtual display: Qt on X, a fresh WORK folder, and whatever still runs at exit ended.
e2e_init() {
  export QT_QPA_PLATFORM=xcb
  unset QT_QUICK_BACKEND SARVEK_FORM_FACTOR
  WORK=$(mktemp -d)
  SERVER_PID=
  APP_PID=
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  [ -n "$APP_PID" ] && kill -9 "$APP_PID" 2>/dev/null
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}

# Ends the script: 1 when a check failed, otherwise 0 after printing $1. Every application log
# is checked for QML problems first, also those of roads that ended early.
E2E_APP_LOGS=()
e2e_finish() {
  local log checked
  for log in "${E2E_APP_LOGS[@]}"; do
    for checked in "${E2E_CHECKED_LOGS[@]}"; do
      [ "$checked" = "$log" ] && continue 2
    done
    [ -f "$log" ] && check_log "$log" "$(basename "$log")"
  done
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
  exit 0
}

# Starts the demo server on a free port with its files in $1; sets SERVER_PID and points the
# application at it. The server's first line names the port.
start_server() {
  # No media unless a script asks for it (E2E_SERVER_ARGS="--media <shared folder>"): making
  # it takes a minute, and these screens play nothing.
  "$SERVER" --dir "$1" --port 0 ${E2E_SERVER_ARGS:---no-media} >"$1.log" 2>&1 &
  SERVER_PID=$!
  # With media the server listens only once they are made, which the first run (or another
  # script making the same shared folder at the same time) can take many minutes over on a busy
  # machine.
  local port= deadline=$((SECONDS + E2E_DEADLINE))
  case "${E2E_SERVER_ARGS:-}" in *--media*) deadline=$((SECONDS + ${E2E_MEDIA_DEADLINE:-1200})) ;; esac
  while :; do
    port=$(sed -n 's|.*https://127.0.0.1:\([0-9]*\)/.*|\1|p' "$1.log" | head -1)
    [ -n "$port" ] && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    [ "$SECONDS" -ge "$deadline" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "FAIL: the demo server did not start"
    cat "$1.log"
    exit 1
  fi
  export SARVEK_API_HOST="127.0.0.1:$port" SARVEK_CA_CERTS="$1/ca.pem"
}

stop_server() {
  kill "$SERVER_PID" 2>/dev/null
  wait "$SERVER_PID" 2>/dev/null
  SERVER_PID=
}

# start_app <home folder> <log>: the application in the background with its data, settings and
# cache in the home folder only; sets APP_PID.
start_app() {
  mkdir -p "$1/data" "$1/config" "$1/cache"
  XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" "$APP" >"$2" 2>&1 &
  APP_PID=$!
  E2E_APP_LOGS+=("$2")
}

stop_app() {
  kill "$APP_PID" 2>/dev/null
  wait_until 30 eval "! kill -0 $APP_PID 2>/dev/null" || kill -9 "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=
}

# Every wait below is for a state (a line in a log, a key in the preference file, a window, a
# drawn picture) and ends as soon as the state is there; the deadlines are generous so that a
# machine whose every core is busy still passes. E2E_DEADLINE (seconds) is the default one.
E2E_DEADLINE=${E2E_DEADLINE:-60}

# wait_until <seconds> <command> [argument]...: runs the command every 0.2 s until it succeeds;
# 1 when the deadline passed first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
  return 0
}

# Waits up to $3 s until the file $1 holds the pattern $2.
wait_for_pattern() {
  wait_until "$3" grep -q "$2" "$1" 2>/dev/null
}

# The id of the window titled exactly "Sarvek TV", waiting for it up to the default deadline;
# 1 at once when the application (APP_PID, when set) has ended without one.
wait_for_window() {
  local id deadline=$((SECONDS + E2E_DEADLINE))
  while :; do
    id=$(xdotool search --name '^Sarvek TV$' 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    [ -n "${APP_PID:-}" ] && ! kill -0 "$APP_PID" 2>/dev/null && return 1
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# The host maps its window fully transparent and makes it opaque with the first frame.
window_opaque() {
  xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -q '= 4294967295$'
}

# Waits until window $1 shows its first frame.
wait_for_first_frame() {
  wait_until "$E2E_DEADLINE" window_opaque "$1"
}

# open_app <home folder> <log> <name>: start_app, then its window into WINDOW and its first
# frame awaited. Without a window the check fails, the application is stopped and this
# returns 1.
open_app() {
  start_app "$1" "$2"
  if ! WINDOW=$(wait_for_window); then
    if kill -0 "$APP_PID" 2>/dev/null; then
      fail "$3: no window"
    else
      wait "$APP_PID"
      fail "$3: the application ended with code $? before showing a window; its log ends:"
      tail -n 15 "$2"
      APP_PID=
    fi
    stop_app
    return 1
  fi
  wait_for_first_frame "$WINDOW" || fail "$3: the window never showed a frame"
  return 0
}

# Waits up to the default deadline for process $1 to end and checks its exit code against $2.
expect_exit() {
  local pid=$1 wanted=$2 what=$3
  if ! wait_until "$E2E_DEADLINE" eval "! kill -0 $pid 2>/dev/null"; then
    fail "$what: still running; its threads:"
    # Where it stands, then gone for sure: a program that does not end is not waited for forever.
    command -v gdb >/dev/null && timeout 60 gdb -p "$pid" -batch -ex "thread apply all bt 12" 2>/dev/null \
      | grep -E '^(Thread|#)' | head -80
    kill -9 "$pid" 2>/dev/null
  fi
  wait "$pid"
  local code=$?
  [ "$code" = "$wanted" ] || fail "$what: exit code $code, expected $wanted"
}

# close_app <window> <what>: closes the window as a window manager asks for it; the application
# must end with 0.
close_app() {
  "$SEND_DELETE" "$1" || fail "$2: could not send WM_DELETE_WINDOW"
  expect_exit "$APP_PID" 0 "$2"
  APP_PID=
}

# screenshot <window> <file> <failure message>
screenshot() {
  import -window "$1" "$2" 2>/dev/null || fail "$3"
}

# QML problems in a log: QML_PROBLEMS, a qrc location with an error or a warning, and every
# other category of QML warning (binding loops, script errors without a qrc location,
# component creation, delegate models, engine destruction) in QML_WARNINGS.
QML_PROBLEMS='qrc:/.*(rror|arning|not a type|Cannot|Unable|undefined)'
QML_WARNINGS='Binding loop|TypeError|ReferenceError|SyntaxError|RangeError|Cannot create new component instance|QQmlComponent:|DelegateModel::|at engine destruction|QQmlExpression|Unable to assign|is not a type|\.qml:[0-9]+:|QML [A-Za-z]+:'
E2E_CHECKED_LOGS=()

# check_log <log> <name>: the lines of the log where QML reported a problem; any makes the check
# fail. e2e_finish runs it on every application log it was not run on.
check_log() {
  E2E_CHECKED_LOGS+=("$1")
  if grep -E "$QML_PROBLEMS|$QML_WARNINGS" "$1"; then
    fail "$2: QML reported problems"
  fi
}

# The crop geometry of a part of picture $1 given in percent of it: <width> <height> <left> <top>.
part_of() {
  local w h
  read -r w h < <(identify -format '%w %h' "$1")
  echo "$((w * $2 / 100))x$((h * $3 / 100))+$((w * $4 / 100))+$((h * $5 / 100))"
}

# Standard deviation (0 to 1) of the grey levels of a picture, or of a part of it given as for
# part_of.
spread_of() {
  local picture=$1
  if [ $# -gt 1 ]; then
    convert "$picture" -crop "$(part_of "$@")" +repage -colorspace Gray \
      -format '%[fx:standard_deviation]' info:
  else
    convert "$picture" -colorspace Gray -format '%[fx:standard_deviation]' info:
  fi
}

# colour_in <picture> <width> <height> <left> <top> <colour> <fuzz>: share (0 to 1) of the
# pixels in a part of the picture, given in percent as for part_of, within fuzz of the colour.
colour_in() {
  convert "$1" -crop "$(part_of "$1" "$2" "$3" "$4" "$5")" +repage -fuzz "$7" -fill black +opaque "$6" \
    -fill white -opaque "$6" -colorspace Gray -format '%[fx:mean]' info:
}

above() {  # above <value> <limit>
  awk -v v="$1" -v l="$2" 'BEGIN { exit !(v > l) }'
}

# ---- waiting for what is drawn ----------------------------------------------------------------

# frame_sum <window>: a checksum of the pixels the window shows now (empty when it cannot be
# photographed). PNG files carry time stamps, so the raw pixels are summed.
frame_sum() {
  import -window "$1" -depth 8 "rgb:$WORK/frame.rgb" 2>/dev/null && md5sum <"$WORK/frame.rgb" | cut -d' ' -f1
}

# settle <window> [seconds]: waits until two photographs 0.3 s apart are the same, so that a
# fade, a scroll or pictures coming in have come to rest; 1 when the window still changed at
# the deadline (a playing video never rests).
settle() {
  local id=$1 deadline=$((SECONDS + ${2:-$E2E_DEADLINE})) previous= now
  while :; do
    now=$(frame_sum "$id")
    [ -n "$now" ] && [ "$now" = "$previous" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
    previous=$now
    sleep 0.3
  done
}

# Seconds the window is given to come to rest after a key or a click; a home screen whose carousel
# keeps sliding on a busy machine may never rest, and the next key still arrives in order.
E2E_SETTLE=${E2E_SETTLE:-20}

# Seconds a key press is given to change what is drawn before the next key goes: a key that
# changes nothing (an arrow at the end of a row) costs this much, any other only its own time.
E2E_KEY_CHANGE=${E2E_KEY_CHANGE:-4}

# await_reaction <window> <checksum before> <what>: after a key or a click, waits until the
# window has changed from the checksum (or E2E_KEY_CHANGE s passed, for input that changes
# nothing) and has come to rest.
await_reaction() {
  local id=$1 before=$2 what=$3 deadline=$((SECONDS + E2E_KEY_CHANGE))
  while [ "$(frame_sum "$id")" = "$before" ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  settle "$id" "$E2E_SETTLE" || echo "  (the window was still changing after $what)"
}

# press_keys <window> <key>...: one key at a time, each followed by await_reaction.
press_keys() {
  local id=$1 key before
  shift
  for key in "$@"; do
    before=$(frame_sum "$id")
    xdotool key --window "$id" "$key"
    await_reaction "$id" "$before" "$key"
  done
}

# click_and_wait <window> <x> <y>: a click at a point of the window (pixels), then
# await_reaction.
click_and_wait() {
  local before
  before=$(frame_sum "$1")
  xdotool mousemove --window "$1" "$2" "$3" click 1
  await_reaction "$1" "$before" "the click at $2,$3"
}

# shoot_until <window> <file> <seconds> <test> [argument]...: photographs the window into the
# file until the command <test> <file> [argument]... succeeds; 1 at the deadline (the last
# photograph stays in the file).
shoot_until() {
  local id=$1 shot=$2 deadline=$((SECONDS + $3)) test=$4
  shift 4
  while :; do
    import -window "$id" "$shot" 2>/dev/null && "$test" "$shot" "$@" >/dev/null && break
    [ "$SECONDS" -ge "$deadline" ] && { [ -f "$shot" ] && "$test" "$shot" "$@"; return 1; }
    sleep 0.3
  done
  # Once more with its output, for the script's log.
  "$test" "$shot" "$@"
  return 0
}

# The home screen's side menu shows the current channel as a bar of the highlight colour a
# little above the middle, at the left (Chinese) or the right (Uyghur).
home_drawn() {
  above "$(colour_in "$1" 18 8 1 38 '#FF6E40' 12%)" 0.3 || above "$(colour_in "$1" 18 8 81 38 '#FF6E40' 12%)" 0.3
}

# wait_for_home <window> <preference file|-> <name>: the home screen after the splash: its front
# page stored (not when the preference file is "-": a start without a server), then drawn and at
# rest, so that keys reach its rows.
wait_for_home() {
  local id=$1 prefs=$2 name=$3
  if [ "$prefs" != - ]; then
    wait_for_pattern "$prefs" '"home_cache_9999"' "$E2E_DEADLINE" \
      || { fail "$name: the home screen did not load its front page"; return 1; }
  fi
  shoot_until "$id" "$WORK/home-wait.png" "$E2E_DEADLINE" home_drawn >/dev/null \
    || { fail "$name: the home screen was not drawn"; return 1; }
  settle "$id" || echo "  ($name: the home screen was still changing)"
  return 0
}

# A QR code in the picture reads (zbarimg), or none does.
qr_reads() { [ -n "$(zbarimg -q --raw "$1" 2>/dev/null)" ]; }
qr_gone() { ! qr_reads "$1"; }

# A title page: an orange area (the focused play button) in the band of the header's buttons,
# away from both sides (where the home screen's channel menu lies in either reading direction).
title_page_shown() {
  local band
  band=$(colour_in "$1" 76 12 12 34 '#FF6E40' 10%)
  echo "  orange share $band in the buttons' band"
  above "$band" 0.005
}
not_title_page() { ! title_page_shown "$1" >/dev/null; }

# pictures_differ <shot> <other shot>: more than 2000 pixels differ by more than 5 % (a playing
# picture moved).
pictures_differ() {
  local moved
  moved=$(changed_in "$1" "$2" 5%)
  echo "  $moved pixels differ"
  [ "${moved:-0}" -gt 2000 ]
}

# orange_in <shot> <width> <height> <left> <top> <least share> <where> [fuzz]: the highlight
# colour of a focused button covers more than the least share of the part (percent, as for
# part_of); says how much.
orange_in() {
  local share
  share=$(colour_in "$1" "$2" "$3" "$4" "$5" '#FF6E40' "${8:-12%}")
  echo "orange share $share in $7 ($1)"
  above "$share" "$6"
}

# A player's control bar or panel: its focused button is orange in the bottom band of the window,
# below the demo clips' own orange-red bar.
bar_shown() { orange_in "$1" 100 7 0 93 0.003 "the bottom band"; }

# ---- checks of what is drawn ------------------------------------------------------------------

# changed_in <a> <b> <fuzz> [<width> <height> <left> <top>]: the number of pixels that differ by
# more than the fuzz between two photographs, in a part of them (percent, as for part_of).
changed_in() {
  local a=$1 b=$2 fuzz=$3
  shift 3
  if [ $# -gt 0 ]; then
    local crop
    crop=$(part_of "$a" "$@")
    convert "$a" -crop "$crop" +repage "$WORK/changed-a.png"
    convert "$b" -crop "$crop" +repage "$WORK/changed-b.png"
    compare -metric AE -fuzz "$fuzz" "$WORK/changed-a.png" "$WORK/changed-b.png" null: 2>&1 | awk '{print int($1); exit}'
  else
    compare -metric AE -fuzz "$fuzz" "$a" "$b" null: 2>&1 | awk '{print int($1); exit}'
  fi
}

# focus_mark <unfocused shot> <focused shot> <width> <height> <left> <top> <name>: the item whose
# box (percent of the window, fitting the item closely) is given has a visible focus mark: between the photograph before
# it took the focus and the one after, a sizeable share of the band along its edges (the outer
# sixth of each side, where a frame lies) changed by more than a quarter of the colour range. A
# frame in the colour of the item's own fill, or focus shown only in the colour of a text, does
# not count.
focus_mark() {
  local before=$1 after=$2 w=$3 h=$4 l=$5 t=$6 name=$7
  local whole inner iw ih area inner_area share
  whole=$(changed_in "$before" "$after" 25% "$w" "$h" "$l" "$t")
  iw=$((w * 2 / 3)) ih=$((h * 2 / 3))
  inner=$(changed_in "$before" "$after" 25% "$iw" "$ih" "$((l + w / 6))" "$((t + h / 6))")
  area=$(convert "$after" -crop "$(part_of "$after" "$w" "$h" "$l" "$t")" -format '%[fx:w*h]' info:)
  inner_area=$(convert "$after" -crop "$(part_of "$after" "$iw" "$ih" "$((l + w / 6))" "$((t + h / 6))")" -format '%[fx:w*h]' info:)
  share=$(awk -v a="$whole" -v i="$inner" -v A="$area" -v I="$inner_area" \
    'BEGIN { d = A - I; if (d <= 0) d = 1; printf "%.3f", (a - i) / d }')
  echo "  $name: share of the edge band that changed with the focus $share"
  above "$share" 0.08
}

# topbar_kept <before> <after> <top bar height in percent> <name> [<share>]: after scrolling, the
# top bar is drawn as before: nothing of the scrolled content covers it (less than <share>, 1 %
# unless given, of its pixels differ by more than 25 %). The bar is translucent over the page background, which follows the
# focused poster and so shifts its shade by up to a fifth; a poster over it changes far more.
topbar_kept() {
  local before=$1 after=$2 height=$3 name=$4 limit=${5:-0.01} changed area share
  changed=$(changed_in "$before" "$after" 25% 100 "$height" 0 0)
  area=$(convert "$after" -crop "$(part_of "$after" 100 "$height" 0 0)" -format '%[fx:w*h]' info:)
  share=$(awk -v c="$changed" -v a="$area" 'BEGIN { printf "%.4f", c / a }')
  echo "  $name: share of the top bar changed by scrolling $share"
  above "$limit" "$share"
}
