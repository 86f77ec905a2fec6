#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster: initdb into a fresh temporary folder, the server listening
# only on a Unix socket inside that folder (no TCP port, so nothing can clash), removed again at the end.
# The command finds the cluster in ZK_TEST_PG (a postgresql:// URL of the "postgres" database).
# initdb and postgres refuse to run as root: as root they run as the "postgres" system user, which owns the folder.
set -euo pipefail
pgbin="${ZK_PG_BIN:-/usr/lib/postgresql/15/bin}"
work="$(mktemp -d /tmp/zk-pg.XXXXXX)"
chmod 755 "$work"
as_owner=()
if [ "$(id -u)" = 0 ]; then
  chown postgres: "$work"
  as_owner=(runuser -u postgres --)
fi
cleanup() {
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
"${as_owner[@]}" "$pgbin/initdb" -D "$work/data" -U postgres --auth=trust -E UTF8 --no-sync >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; exit 1; }
# fsync is off: these clusters hold throw-away test data; a killed service process loses nothing either way.
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
  -o "-k $work -p 5432 -c listen_addresses='' -c fsync=off -c max_connections=300 -c shared_buffers=128MB" start >/dev/null ||
  { cat "$work/server.log" >&2; exit 1; }
export ZK_TEST_PG="postgresql://postgres@/postgres?host=$work&port=5432"
"$@"
