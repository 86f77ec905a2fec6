#!/usr/bin/env bash
# Service benchmarks on loopback with wrk: the health ceiling, order placement by 16 terminals on 64 tables,
# GET /orders for one day of a restaurant holding 200,000 orders, detailed "year" analytics over them, and two
# under hostile load (zk_bench_crowd): health answers to one address while another holds 300 idle and 100
# slow-header connections, order placement while 100 clients sign in with wrong passwords, and order placement
# while 100 connections sign in as rotating addresses of one IPv6 /64 (behind the service's trusted proxy,
# 127.0.0.1) and a correct sign-in from another /64 is timed.
# Usage: bench/service/run.sh [BUILD_DIR] [sqlite|postgres|both]   (defaults: build, both)
# Prints one table per backend: requests per second, p50 and p99 latency.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
backends="${2:-both}"
orders="${ZK_BENCH_ORDERS:-200000}"
duration="${ZK_BENCH_SECONDS:-10}"
here="$root/bench/service"
cloud="$build/zaykora-cloud"
seed="$build/service/zk_bench_seed"
crowd="$build/service/zk_bench_crowd"
[ -x "$cloud" ] && [ -x "$seed" ] && [ -x "$crowd" ] ||
  { echo "build zaykora-cloud, zk_bench_seed and zk_bench_crowd first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/bootstrap installs it)" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/wrk_helpers.sh"

run_backend() {
  local backend="$1" db_url="$2" bench_dir="$3"
  echo "== $backend: seeding $orders orders" >&2
  local info
  info="$("$seed" "$db_url" "$orders" 64)"
  local rid day tables items
  rid="$(json_field restaurantId <<<"$info")"
  day="$(json_field day <<<"$info")"
  tables="$(json_list tables <<<"$info")"
  items="$(json_list menuItems <<<"$info")"
  prices="$(json_list prices <<<"$info")"
  "$cloud" --listen 127.0.0.1:0 --db "$db_url" --data-dir "$bench_dir/data" --static-dir "$bench_dir/ui" \
    --trusted-proxies 127.0.0.1 >"$bench_dir/service.log" 2>&1 &
  local pid=$!
  cleanup_pids="${cleanup_pids:-} $pid"
  local port=""
  for _ in $(seq 1 300); do
    port="$(sed -n 's/.*listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$bench_dir/service.log")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$bench_dir/service.log" >&2; kill "$pid"; return 1; }
  local base="http://127.0.0.1:$port"
  local token
  token="$(curl -fsS -H 'Content-Type: application/json' -d '{"email":"bench-staff@zaykora.test","password":"bench-staff-pass"}' \
    "$base/api/auth/login" | json_field access_token)"
  local admin
  admin="$(curl -fsS -H 'Content-Type: application/json' -d '{"email":"bench@zaykora.test","password":"bench-admin-pass"}' \
    "$base/api/auth/login" | json_field access_token)"

  local health place cycle day_orders year
  health="$(wrk -t2 -c16 -d"${duration}s" --latency "$base/api/health" | tee "$bench_dir/health.txt" | summarise)"
  place="$(TOKEN="$token" RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" WRK_THREADS=2 \
    wrk -t2 -c16 -d"${duration}s" --latency -s "$here/place_orders.lua" "$base" | tee "$bench_dir/place.txt" | summarise)"
  cycle="$(TOKEN="$token" RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" WRK_THREADS=2 \
    wrk -t2 -c16 -d"${duration}s" --latency -s "$here/order_cycle.lua" "$base" | tee "$bench_dir/cycle.txt" | summarise)"
  day_orders="$(TOKEN="$admin" wrk -t2 -c4 -d"${duration}s" --latency -s "$here/authorized_get.lua" \
    "$base/api/orders?restaurantId=$rid&startDate=$day&endDate=$day" | tee "$bench_dir/day.txt" | summarise)"
  year="$(TOKEN="$admin" wrk -t1 -c2 -d"${duration}s" --latency -s "$here/authorized_get.lua" \
    "$base/api/restaurants/$rid/analytics/detailed?timeframe=year" | tee "$bench_dir/year.txt" | summarise)"
  # Hostile load. Health from 127.0.0.1 (4 connections) alone, then while 127.0.0.2 holds a crowd.
  local calm crowded flooded crowd_note flood_note
  calm="$(wrk -t1 -c4 -d"${duration}s" --latency "$base/api/health" | tee "$bench_dir/health-calm.txt" | summarise)"
  "$crowd" "$port" hold 300 100 $((duration + 4)) >"$bench_dir/crowd.json" &
  local crowd_pid=$!
  sleep 3
  crowded="$(wrk -t1 -c4 -d"${duration}s" --latency "$base/api/health" | tee "$bench_dir/health-crowd.txt" | summarise)"
  wait "$crowd_pid" || true
  crowd_note="$(cat "$bench_dir/crowd.json")"
  # Order placement while 100 clients from 100 addresses sign in with wrong passwords.
  "$crowd" "$port" logins 100 $((duration + 4)) >"$bench_dir/flood.json" &
  local flood_pid=$!
  sleep 3
  flooded="$(TOKEN="$token" RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" WRK_THREADS=2 \
    wrk -t2 -c16 -d"${duration}s" --latency -s "$here/place_orders.lua" "$base" | tee "$bench_dir/place-flood.txt" | summarise)"
  wait "$flood_pid" || true
  flood_note="$(cat "$bench_dir/flood.json")"
  # Order placement while 100 connections sign in from rotating addresses of one /64; the owner's correct
  # sign-in from another /64 is timed meanwhile.
  local prefixed prefix_note
  "$crowd" "$port" prefix 100 $((duration + 4)) bench@zaykora.test bench-admin-pass >"$bench_dir/prefix.json" &
  local prefix_pid=$!
  sleep 3
  prefixed="$(TOKEN="$token" RESTAURANT="$rid" TABLES="$tables" ITEMS="$items" PRICES="$prices" WRK_THREADS=2 \
    wrk -t2 -c16 -d"${duration}s" --latency -s "$here/place_orders.lua" "$base" | tee "$bench_dir/place-prefix.txt" | summarise)"
  wait "$prefix_pid" || true
  prefix_note="$(cat "$bench_dir/prefix.json")"

  # The owner's sign-ins during the flood made many sessions of that account and the oldest, this token among
  # them, were ended: sign in again.
  admin="$(curl -fsS -H 'Content-Type: application/json' -d '{"email":"bench@zaykora.test","password":"bench-admin-pass"}' \
    "$base/api/auth/login" | json_field access_token)"
  local day_count
  day_count="$(curl -fsS -H "Authorization: Bearer $admin" "$base/api/orders?restaurantId=$rid&startDate=$day&endDate=$day" |
    { grep -o '"billNumber"' || true; } | wc -l)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true

  echo
  echo "### $backend ($orders orders; one day = $day_count orders)"
  echo
  echo "| scenario | req/s | p50 | p99 | failed |"
  echo "|---|---|---|---|---|"
  printf '| GET /api/health (ceiling, 16 connections) | %s | %s | %s | %s |\n' $health
  printf '| POST /api/orders, 16 terminals on 64 tables | %s | %s | %s | %s |\n' $place
  printf '| order turn: POST /api/orders then complete-payment, 16 terminals | %s | %s | %s | %s |\n' $cycle
  printf '| GET /api/orders for one day (4 connections) | %s | %s | %s | %s |\n' $day_orders
  printf '| GET analytics/detailed?timeframe=year (2 connections) | %s | %s | %s | %s |\n' $year
  printf '| GET /api/health, 4 connections, calm | %s | %s | %s | %s |\n' $calm
  printf '| GET /api/health, 4 connections, while another address holds 300 idle + 100 slow-header | %s | %s | %s | %s |\n' $crowded
  printf '| POST /api/orders, 16 terminals, while 100 clients sign in with wrong passwords | %s | %s | %s | %s |\n' $flooded
  printf '| POST /api/orders, 16 terminals, while 100 connections of one /64 sign in | %s | %s | %s | %s |\n' $prefixed
  echo
  echo "placement under the sign-in flood: $(awk -v a="${flooded%% *}" -v b="${place%% *}" 'BEGIN {printf "%.0f", 100 * a / b}') % of the calm rate"
  echo "crowd: $crowd_note"
  echo "placement under the /64 sign-in flood: $(awk -v a="${prefixed%% *}" -v b="${place%% *}" 'BEGIN {printf "%.0f", 100 * a / b}') % of the calm rate"
  echo "flood: $flood_note"
  echo "/64 flood (owner = the correct sign-in from another /64): $prefix_note"
}

bench_dir="$(mktemp -d /tmp/zk-bench.XXXXXX)"
cleanup_pids=""
trap 'kill $cleanup_pids 2>/dev/null; rm -rf "$bench_dir"' EXIT
mkdir -p "$bench_dir/ui"
if [ "$backends" = sqlite ] || [ "$backends" = both ]; then
  mkdir -p "$bench_dir/sqlite"
  run_backend SQLite "sqlite:$bench_dir/sqlite/bench.db" "$bench_dir/sqlite"
fi
if [ "$backends" = postgres ] || [ "$backends" = both ]; then
  mkdir -p "$bench_dir/pg"
  export -f run_backend json_field json_list summarise
  export seed cloud crowd orders duration here bench_dir
  ZK_PG_FSYNC=on "$root/service/tests/with_private_postgres.sh" bash -c 'cleanup_pids=""; trap "kill \$cleanup_pids 2>/dev/null" EXIT; run_backend PostgreSQL "$ZK_TEST_PG" "$bench_dir/pg"'
fi
