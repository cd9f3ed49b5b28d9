#!/usr/bin/env bash
# Measures tallora-server on loopback: requests per second and 99th-percentile latency for
# listing 100 quotations and for creating one. Prints figures; asserts nothing.
#
#   server/bench/bench.sh [path/to/tallora-server]
#   BENCH_DURATION=10 BENCH_CONNECTIONS=4 BENCH_THREADS=2 server/bench/bench.sh
set -euo pipefail

BIN=${1:-"$(dirname "$0")/../../build-server/server/tallora-server"}
DURATION=${BENCH_DURATION:-10}
CONNECTIONS=${BENCH_CONNECTIONS:-4}
THREADS=${BENCH_THREADS:-2}
command -v wrk >/dev/null || { echo "bench: wrk is not installed" >&2; exit 1; }
[ -x "$BIN" ] || { echo "bench: no server binary at $BIN (build it first)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/tallora-bench-XXXXXX)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BIN" --port 0 --data-dir "$WORK/data" --test-relaxed-limits >"$WORK/stdout" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$WORK/stdout" 2>/dev/null && break
  sleep 0.1
done
PORT=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/stdout")
[ -n "$PORT" ] || { echo "bench: server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
API="http://127.0.0.1:$PORT/api"

json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }

curl -sf -X POST "$API/auth/otp/request" -H 'Content-Type: application/json' \
  -d '{"email":"bench@tallora.test","purpose":"signup","business_name":"Bench Ltd","owner_name":"Bench"}' >/dev/null
CODE=$(grep -ohE '\b[0-9]{6}\b' "$WORK"/data/outbox/*.eml | tail -1)
TOKEN=$(curl -sf -X POST "$API/auth/otp/verify" -H 'Content-Type: application/json' \
  -d "{\"email\":\"bench@tallora.test\",\"purpose\":\"signup\",\"code\":\"$CODE\"}" | json '["access_token"]')
AUTH="Authorization: Bearer $TOKEN"
CLIENT=$(curl -sf -X POST "$API/clients" -H 'Content-Type: application/json' -H "$AUTH" \
  -d '{"name":"Blue Oak Studio","email":"hello@blueoak.test","city":"Pune"}' | json '["id"]')

BODY="{\"client_id\":\"$CLIENT\",\"notes\":\"Thank you\",\"items\":[\
{\"description\":\"Design consultation\",\"quantity\":2,\"unit_price\":1500,\"tax_rate\":18,\"tax_components\":[{\"name\":\"CGST\",\"rate\":9},{\"name\":\"SGST\",\"rate\":9}]},\
{\"description\":\"Site visit\",\"quantity\":1,\"unit_price\":750.5,\"tax_rate\":18},\
{\"description\":\"Material\",\"quantity\":12.5,\"unit_price\":80,\"tax_rate\":5}]}"
for _ in $(seq 100); do
  curl -sf -X POST "$API/quotations" -H 'Content-Type: application/json' -H "$AUTH" -d "$BODY" >/dev/null
done
COUNT=$(curl -sf "$API/quotations?limit=100" -H "$AUTH" | json '["data"].__len__()')
echo "seeded $COUNT quotations (3 lines each); wrk: $THREADS threads, $CONNECTIONS connections, ${DURATION}s per run"

cat >"$WORK/post.lua" <<LUA
wrk.method = "POST"
wrk.body = '$BODY'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $TOKEN"
LUA

report() {
  local name=$1 file=$2
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$file")
  p99=$(awk '$1 == "99%" {print $2}' "$file")
  errors=$(awk '/Non-2xx or 3xx responses:/ {print $5}' "$file")
  printf '%-34s %10s req/s   p99 %8s   non-2xx %s\n' "$name" "$rps" "$p99" "${errors:-0}"
}

wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --timeout 5s --latency \
  -H "$AUTH" "$API/quotations?limit=100" >"$WORK/list.txt"
wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --timeout 5s --latency \
  -s "$WORK/post.lua" "$API/quotations" >"$WORK/create.txt"

report "GET /api/quotations?limit=100" "$WORK/list.txt"
report "POST /api/quotations" "$WORK/create.txt"
