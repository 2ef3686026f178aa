#!/usr/bin/env bash
# Installs the dependencies, builds, starts the stand-in web services and launches the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
DATA="${JR_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/jrserver}"
PORT="${JR_SERVER_PORT:-8765}"
mkdir -p "$DATA"
build/bin/jrserver --port "$PORT" --data "$DATA" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
# The app asks for content as soon as its window shows: wait until the services listen.
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
  kill -0 "$SERVER" 2>/dev/null || { echo "jrserver did not start" >&2; exit 1; }
  sleep 0.1
done
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
build/bin/jrapp --server "http://127.0.0.1:$PORT" "$@"
