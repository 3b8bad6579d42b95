#!/usr/bin/env bash
# Plays the phone for the local demo server: confirms the newest pending WeChat sign-in, WeChat
# binding or membership order, as scanning its QR code and confirming (or paying) would.
#
#   scripts/demo-confirm.sh                 the newest of everything still waiting
#   scripts/demo-confirm.sh signin [UID]    the newest sign-in code, signing in as UID (default 1002)
#   scripts/demo-confirm.sh binding         the newest binding code
#   scripts/demo-confirm.sh order           the newest unpaid order
#
# SARVEK_DEMO_PORT (default 18443) and SARVEK_DEMO_DIR (default the folder scripts/run.sh uses)
# find the server and its CA certificate.
set -euo pipefail

PORT=${SARVEK_DEMO_PORT:-18443}
DEMO_DIR=${SARVEK_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/sarvek-tv/demo-server}
KIND=${1:-}
USER_ID=${2:-}

case "$KIND" in
  ""|signin|binding|order) ;;
  *) echo "usage: $0 [signin [UID]|binding|order]" >&2; exit 2 ;;
esac
if [ -n "$USER_ID" ] && ! [[ "$USER_ID" =~ ^[0-9]+$ ]]; then
  echo "UID is a number" >&2
  exit 2
fi

QUERY=""
[ -n "$KIND" ] && QUERY="kind=$KIND"
[ -n "$USER_ID" ] && QUERY="$QUERY&uid=$USER_ID"

if [ ! -f "$DEMO_DIR/ca.pem" ]; then
  echo "No demo server CA certificate in $DEMO_DIR (set SARVEK_DEMO_DIR)" >&2
  exit 1
fi

REPLY=$(curl -sS --cacert "$DEMO_DIR/ca.pem" "https://127.0.0.1:$PORT/demo/confirm${QUERY:+?$QUERY}")
echo "$REPLY"
case "$REPLY" in
  *'"code":200'*) exit 0 ;;
  *) exit 1 ;;
esac
