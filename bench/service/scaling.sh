#!/usr/bin/env bash
# Order placement at two scales, on loopback with wrk and place_orders.lua (16 terminals on 64 tables):
#   1. the in-process ceiling (zk_bench_place_direct: the placement transaction against SQLite, no HTTP) against
#      placement over HTTP on the same database;
#   2. two instances behind HAProxy (round robin) on one private PostgreSQL against one instance direct.
# Usage: bench/service/scaling.sh [BUILD_DIR]   (ZK_BENCH_SECONDS, default 10). Prints "req/s p50 p99 failed".
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
duration="${ZK_BENCH_SECONDS:-10}"
here="$root/bench/service"
export cloud="$build/zaykora-cloud" seed="$build/service/zk_bench_seed" direct="$build/service/zk_bench_place_direct"
[ -x "$cloud" ] && [ -x "$seed" ] && [ -x "$direct" ] ||
  { echo "build with -DZK_BUILD_BENCH=ON: zaykora-cloud, zk_bench_seed, zk_bench_place_direct" >&2; exit 1; }
command -v wrk >/dev/null && command -v haproxy >/dev/null || { echo "wrk and haproxy are needed (scripts/bootstrap)" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/wrk_helpers.sh"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_service DB_URL DIR -> prints the port; the pid goes to DIR/pid
start_service() {
  mkdir -p "$2/ui"
  "$cloud" --listen 127.0.0.1:0 --db "$1" --data-dir "$2/data" --static-dir "$2/ui" >"$2/service.log" 2>&1 &
  echo $! >"$2/pid"
  for _ in $(seq 1 600); do
    port="$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$2/service.log")"
    [ -n "$port" ] && { echo "$port"; return 0; }
    sleep 0.1
  done
  cat "$2/service.log" >&2
  return 1
}

# place BASE_URL -> summary of wrk placing orders there for the seeded restaurant
place() {
  local token
  token="$(curl -fsS -H 'Content-Type: application/json' \
    -d '{"email":"bench-staff@zaykora.test","password":"bench-staff-pass"}' "$1/api/auth/login" | json_field access_token)"
  TOKEN="$token" RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" WRK_THREADS=2 \
    wrk -t2 -c16 -d"${duration}s" --latency -s "$here/place_orders.lua" "$1" | summarise
}

seed_db() {
  local info
  info="$("$seed" "$1" 1000 64)"
  rid="$(json_field restaurantId <<<"$info")"
  tables="$(json_list tables <<<"$info")"
  items="$(json_list menuItems <<<"$info")"
  prices="$(json_list prices <<<"$info")"
}

ceiling() {
  local dir="$work/sqlite"
  mkdir -p "$dir"
  seed_db "sqlite:$dir/bench.db"
  local inproc http port
  inproc="$(RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" "$direct" "sqlite:$dir/bench.db" "$duration")"
  port="$(start_service "sqlite:$dir/bench.db" "$dir")"
  http="$(place "http://127.0.0.1:$port")"
  kill "$(cat "$dir/pid")"; wait "$(cat "$dir/pid")" 2>/dev/null || true
  printf '| in-process placement, SQLite, 16 threads | %s | %s | %s | %s |\n' $inproc
  printf '| POST /api/orders over HTTP, SQLite, 16 connections | %s | %s | %s | %s |\n' $http
  echo "HTTP / in-process: $(awk -v a="${http%% *}" -v b="${inproc%% *}" 'BEGIN {printf "%.0f", 100 * a / b}') %"
}

pair() {
  local dir="$work/pg"
  mkdir -p "$dir/a" "$dir/b" "$dir/proxy"
  seed_db "$ZK_TEST_PG"
  local pa pb proxy_port one two
  pa="$(start_service "$ZK_TEST_PG" "$dir/a")"
  pb="$(start_service "$ZK_TEST_PG" "$dir/b")"
  proxy_port="$(free_port)"
  cat >"$dir/proxy/haproxy.cfg" <<CFG
global
  maxconn 4096
defaults
  mode http
  timeout connect 2s
  timeout client 60s
  timeout server 60s
frontend api
  bind 127.0.0.1:$proxy_port
  default_backend services
backend services
  balance roundrobin
  server a 127.0.0.1:$pa
  server b 127.0.0.1:$pb
CFG
  haproxy -db -f "$dir/proxy/haproxy.cfg" >/dev/null 2>&1 &
  local hp=$!
  for _ in $(seq 1 100); do curl -fsS "http://127.0.0.1:$proxy_port/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
  one="$(place "http://127.0.0.1:$pa")"
  two="$(place "http://127.0.0.1:$proxy_port")"
  kill "$hp" "$(cat "$dir/a/pid")" "$(cat "$dir/b/pid")"
  wait 2>/dev/null || true
  printf '| POST /api/orders, one instance direct, PostgreSQL | %s | %s | %s | %s |\n' $one
  printf '| POST /api/orders, two instances behind HAProxy, PostgreSQL | %s | %s | %s | %s |\n' $two
  echo "two / one: $(awk -v a="${two%% *}" -v b="${one%% *}" 'BEGIN {printf "%.2f", a / b}')"
}

work="$(mktemp -d /tmp/zk-scaling.XXXXXX)"
trap 'for p in "$work"/*/pid "$work"/*/*/pid; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done; rm -rf "$work"' EXIT
echo "| scenario | req/s | p50 | p99 | failed |"
echo "|---|---|---|---|---|"
ceiling
export -f pair place seed_db start_service free_port summarise json_field json_list
export work duration here
ZK_PG_FSYNC=on "$root/service/tests/with_private_postgres.sh" bash -c pair
