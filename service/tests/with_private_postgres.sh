#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster: initdb into a fresh temporary folder, the server listening
# only on a Unix socket inside that folder (no TCP port, so nothing can clash), removed again at the end.
# The command finds the cluster in ZK_TEST_PG (a postgresql:// URL of the "postgres" database).
# initdb and postgres refuse to run as root: as root they run as the "postgres" system user, which owns the folder.
# A detached watchdog stops the cluster and removes the folder even when this script is killed outright.
set -euo pipefail
pgbin="${ZK_PG_BIN:-/usr/lib/postgresql/15/bin}"
pg_work="$(mktemp -d /tmp/zk-pg.XXXXXX)"
chmod 755 "$pg_work"
as_owner=""
if [ "$(id -u)" = 0 ]; then
  chown postgres: "$pg_work"
  as_owner="runuser -u postgres --"
fi
stop_cmd="$as_owner '$pgbin/pg_ctl' -D '$pg_work/data' -m immediate stop >/dev/null 2>&1; rm -rf '$pg_work'"
cleanup() { bash -c "$stop_cmd" || true; }
trap cleanup EXIT
trap 'exit 143' INT TERM
setsid bash -c "while kill -0 $$ 2>/dev/null; do sleep 1; done; [ -d '$pg_work' ] && { $stop_cmd; }" \
  </dev/null >/dev/null 2>&1 &

$as_owner "$pgbin/initdb" -D "$pg_work/data" -U postgres --auth=trust -E UTF8 --no-sync >"$pg_work/initdb.log" 2>&1 ||
  { cat "$pg_work/initdb.log" >&2; exit 1; }
# fsync is off unless ZK_PG_FSYNC=on: test clusters hold throw-away data; a killed service process loses
# nothing either way. The benchmarks turn it on.
$as_owner "$pgbin/pg_ctl" -D "$pg_work/data" -l "$pg_work/server.log" -w -t 60 \
  -o "-k $pg_work -p 5432 -c listen_addresses='' -c fsync=${ZK_PG_FSYNC:-off} -c max_connections=300 -c shared_buffers=128MB" start \
  >/dev/null || { cat "$pg_work/server.log" >&2; exit 1; }
export ZK_TEST_PG="postgresql://postgres@/postgres?host=$pg_work&port=5432"
# Fault tests restart and freeze the cluster: its folder, log, pg_ctl and the account that runs it.
export ZK_TEST_PG_DATA="$pg_work/data" ZK_TEST_PG_LOG="$pg_work/server.log" ZK_TEST_PG_CTL="$pgbin/pg_ctl"
export ZK_TEST_PG_OWNER="${as_owner:+postgres}"
set +e
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' INT TERM
wait "$child"
exit $?
