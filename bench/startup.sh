#!/usr/bin/env bash
# Measures the program's cold start (process launch to first shown frame) and the peak
# memory of the running window, under Xvfb against a local tallora-server. Prints figures;
# asserts nothing. Usage: bench/startup.sh [runs] (after scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TALLORA_BUILD_DIR:-build}
RUNS=${1:-5}
APP="$BUILD_DIR/bin/tallora"
SERVER="$BUILD_DIR/server/tallora-server"

work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$SERVER" --port 0 --data-dir "$work/data" > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
for _ in $(seq 1 50); do grep -q 'listening on' "$work/server.out" && break; sleep 0.1; done
api="$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/server.out")/api"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
sleep 1

echo "tallora start-up under Xvfb ($RUNS runs, no stored session, service at $api)"
startups=()
peaks=()
for run in $(seq 1 "$RUNS"); do
  out="$work/app-$run.out"
  start_ms=$(date +%s%3N)
  DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$APP" --api-base "$api" --report-startup > "$out" 2> "$work/app-$run.err" &
  app_pid=$!
  for _ in $(seq 1 100); do grep -q 'first-frame-epoch-ms' "$out" && break; sleep 0.05; done
  frame_ms=$(sed -n 's/first-frame-epoch-ms=//p' "$out" | head -1)
  sleep 2 # let the guard move on to the slides and settle
  peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$app_pid/status")
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
  startups+=($((frame_ms - start_ms)))
  peaks+=("$peak_kb")
  printf '  run %d: first frame after %d ms, peak resident memory %d MiB\n' \
    "$run" "$((frame_ms - start_ms))" "$((peak_kb / 1024))"
done
sorted=($(printf '%s\n' "${startups[@]}" | sort -n))
printf 'median cold start to first frame: %d ms\n' "${sorted[$((RUNS / 2))]}"
printf 'largest peak resident memory: %d MiB\n' "$(( $(printf '%s\n' "${peaks[@]}" | sort -n | tail -1) / 1024 ))"
