#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, starts the local demo server and runs Sarvek TV against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}

DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
DEMO_DIR="$DATA_HOME/sarvek-tv/demo-server"
PORT=${SARVEK_DEMO_PORT:-18443}

if [ -z "${SARVEK_API_HOST:-}" ]; then
  "$BUILD_DIR/sarvek-demo-server" --dir "$DEMO_DIR" --port "$PORT" &
  SERVER_PID=$!
  trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
  # Wait until the server answers, not only until its certificate exists (it stays from earlier
  # runs). At its first start it makes the demo media before it listens, which takes a while.
  until [ -f "$DEMO_DIR/ca.pem" ] && (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      echo "The demo server stopped before it listened." >&2
      exit 1
    fi
    sleep 0.2
  done
  export SARVEK_API_HOST="127.0.0.1:$PORT"
  export SARVEK_CA_CERTS="$DEMO_DIR/ca.pem"
fi

if [ -x "$BUILD_DIR/sarvek_tv" ]; then
  "$BUILD_DIR/sarvek_tv" "$@"
else
  echo "The demo server listens on https://$SARVEK_API_HOST/api.php/ (CA: $SARVEK_CA_CERTS). Ctrl-C stops it."
  wait
fi
