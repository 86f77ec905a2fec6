#!/usr/bin/env bash
# One infrastructure fault under steady order traffic (bench/faults/load.py), with the figures as one JSON line.
# Usage: bench/faults/run.sh SCENARIO [BUILD_DIR] [SECONDS]
#   pg-restart  PostgreSQL restarted (two service instances on it)
#   pg-stop     PostgreSQL down for SECONDS (default 20), then started
#   pg-freeze   every PostgreSQL process stopped (SIGSTOP) for SECONDS
#   disk-full   SQLite on a 64 MB tmpfs that is filled for SECONDS (needs root to mount)
#   kill9       the SQLite service killed with SIGKILL; its supervisor starts it again
#   clock-step  the SQLite service's wall clock stepped back an hour (libfaketime, package faketime)
#   cups-stop, cups-freeze   the terminal's CUPS scheduler stopped or frozen (build/bench/faults/bench_print_faults)
# The PostgreSQL scenarios run on a private cluster (service/tests/with_private_postgres.sh, fsync on).
set -euo pipefail
scenario="${1:?scenario}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${2:-$root/build}" && pwd)"
seconds="${3:-20}"
here="$root/bench/faults"
cloud="$build/zaykora-cloud"

case "$scenario" in
  cups-stop | cups-freeze) exec "$build/bench/faults/bench_print_faults" "${scenario#cups-}" "$seconds" ;;
  pg-*)
    if [ -z "${ZK_TEST_PG:-}" ]; then
      ZK_PG_FSYNC=on exec "$root/service/tests/with_private_postgres.sh" "$0" "$@"
    fi
    ;;
esac
[ -x "$cloud" ] || { echo "build zaykora-cloud first" >&2; exit 1; }

work="$(mktemp -d /tmp/zk-faults.XXXXXX)"
mkdir -p "$work/ui"
mounted=""
cleanup() {
  touch "$work/stop"
  for f in "$work"/*.pid; do [ -e "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$mounted" ] && umount -l "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Runs one instance under a supervisor that starts it again whenever it ends; its pid goes to NAME.pid.
supervise() {
  local name="$1" port="$2" db="$3"
  shift 3
  (
    while [ ! -e "$work/stop" ]; do
      "$@" "$cloud" --listen "127.0.0.1:$port" --db "$db" --data-dir "$work/data-$name" --static-dir "$work/ui" \
        --superadmin-email root@zaykora.test --superadmin-password super-secret-1 >>"$work/$name.log" 2>&1 &
      echo $! >"$work/$name.pid"
      wait $! || true
    done
  ) &
  for _ in $(seq 1 300); do
    curl -fsS -o /dev/null "http://127.0.0.1:$port/api/health" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$work/$name.log" >&2
  return 1
}

p1="$(free_port)"
p2="$(free_port)"
case "$scenario" in
  pg-restart | pg-stop | pg-freeze)
    supervise a "$p1" "$ZK_TEST_PG"
    supervise b "$p2" "$ZK_TEST_PG"
    inject="$here/inject/${scenario/-/_}.sh"
    [ "$scenario" = pg-restart ] || inject="$inject $seconds"
    python3 "$here/load.py" --ports "$p1,$p2" --inject "$inject"
    ;;
  disk-full)
    mkdir -p "$work/disk"
    mount -t tmpfs -o size=64m tmpfs "$work/disk"
    mounted="$work/disk"
    supervise a "$p1" "sqlite:$work/disk/zaykora.db"
    python3 "$here/load.py" --ports "$p1" --inject "$here/inject/disk_full.sh $work/disk $seconds"
    ;;
  kill9)
    supervise a "$p1" "sqlite:$work/zaykora.db"
    python3 "$here/load.py" --ports "$p1" --inject "$here/inject/kill9.sh $work/a.pid $p1"
    ;;
  clock-step)
    lib="$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)"
    [ -n "$lib" ] || { echo "libfaketime is missing (package faketime)" >&2; exit 1; }
    echo "+0" >"$work/clock"
    supervise a "$p1" "sqlite:$work/zaykora.db" env LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$work/clock" \
      FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1
    python3 "$here/load.py" --ports "$p1" --inject "$here/inject/clock_step.sh $work/clock -1h"
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
