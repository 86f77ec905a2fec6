#!/usr/bin/env bash
# Day-end report latency: GET /api/analytics/day-end for one full business day of a restaurant holding 200,000
# orders (zk_bench_seed: about 550 completed orders a day over a year, three payment methods, six categories),
# on SQLite and on a private PostgreSQL (fsync on). wrk keeps 2 connections busy for ZK_BENCH_SECONDS (default
# 10) after a warm-up of every worker and prints requests per second, p50 and p99.
# Usage: bench/service/day_end.sh [BUILD_DIR] [sqlite|postgres|both]   (defaults: build, both)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
backends="${2:-both}"
orders="${ZK_BENCH_ORDERS:-200000}"
duration="${ZK_BENCH_SECONDS:-10}"
here="$root/bench/service"
cloud="$build/zaykora-cloud"
seed="$build/service/zk_bench_seed"
[ -x "$cloud" ] && [ -x "$seed" ] || { echo "build zaykora-cloud and zk_bench_seed first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (scripts/bootstrap installs it)" >&2; exit 1; }

. "$(dirname "${BASH_SOURCE[0]}")/wrk_helpers.sh"

run_backend() {
  local backend="$1" db_url="$2" bench_dir="$3"
  echo "== $backend: seeding $orders orders" >&2
  local info rid day
  info="$("$seed" "$db_url" "$orders" 64)"
  rid="$(json_field restaurantId <<<"$info")"
  day="$(json_field day <<<"$info")"
  mkdir -p "$bench_dir/ui"
  "$cloud" --listen 127.0.0.1:0 --db "$db_url" --data-dir "$bench_dir/data" --static-dir "$bench_dir/ui" \
    --utc-offset +05:30 >"$bench_dir/service.log" 2>&1 &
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
  local admin
  admin="$(curl -fsS -H 'Content-Type: application/json' -d '{"email":"bench@zaykora.test","password":"bench-admin-pass"}' \
    "$base/api/auth/login" | json_field access_token)"
  local url="$base/api/analytics/day-end?date=$day"
  local sample
  sample="$(curl -fsS -H "Authorization: Bearer $admin" "$url")"
  # Warm-up with 16 connections: every HTTP worker opens its own database connection and prepares its
  # statements on first use, which on PostgreSQL costs a new backend and a cold plan (100 ms and more).
  TOKEN="$admin" wrk -t2 -c16 -d10s -s "$here/authorized_get.lua" "$url" >/dev/null
  local result
  result="$(TOKEN="$admin" wrk -t1 -c2 -d"${duration}s" --latency -s "$here/authorized_get.lua" "$url" |
    tee "$bench_dir/day-end.txt" | summarise)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo
  echo "### $backend ($orders orders; day $day: $(sed -n 's/.*"completedOrders":\([0-9]*\).*/\1/p' <<<"$sample") completed orders)"
  echo
  echo "| scenario | req/s | p50 | p99 | failed |"
  echo "|---|---|---|---|---|"
  printf '| GET /api/analytics/day-end, one day (2 connections) | %s | %s | %s | %s |\n' $result
  echo
  echo "answer: $(head -c 400 <<<"$sample")..."
}

bench_dir="$(mktemp -d /tmp/zk-bench-day-end.XXXXXX)"
cleanup_pids=""
trap 'kill $cleanup_pids 2>/dev/null; rm -rf "$bench_dir"' EXIT
if [ "$backends" = sqlite ] || [ "$backends" = both ]; then
  mkdir -p "$bench_dir/sqlite"
  run_backend SQLite "sqlite:$bench_dir/sqlite/bench.db" "$bench_dir/sqlite"
fi
if [ "$backends" = postgres ] || [ "$backends" = both ]; then
  mkdir -p "$bench_dir/pg"
  export -f run_backend json_field summarise
  export seed cloud orders duration here bench_dir
  ZK_PG_FSYNC=on "$root/service/tests/with_private_postgres.sh" bash -c 'cleanup_pids=""; trap "kill \$cleanup_pids 2>/dev/null || true" EXIT; run_backend PostgreSQL "$ZK_TEST_PG" "$bench_dir/pg"'
fi
