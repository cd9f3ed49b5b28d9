#!/usr/bin/env bash
# Sets up, builds and starts Tallora against a local tallora-server.
# The server keeps its data in ~/.local/share/tallora-server and writes sign-in
# codes as e-mails into its outbox folder there; it stops when the app closes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${TALLORA_BUILD_DIR:-build}
PORT=${TALLORA_PORT:-8787}

server_pid=""
if ! curl -s -o /dev/null "http://127.0.0.1:${PORT}/api/health"; then
  "$BUILD_DIR/server/tallora-server" --port "$PORT" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:${PORT}/api/health" && break
    sleep 0.1
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tallora inside Xvfb (set DISPLAY to see the window)." >&2
  exec_cmd=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  exec_cmd=()
fi
"${exec_cmd[@]}" "$BUILD_DIR/bin/tallora" --api-base "http://127.0.0.1:${PORT}/api" "$@"
