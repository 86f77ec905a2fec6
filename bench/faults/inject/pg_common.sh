# Shared by the PostgreSQL injections: runs pg_ctl on the benchmark's private cluster (ZK_TEST_PG_DATA, set by
# service/tests/with_private_postgres.sh) as the account that owns it.
as_owner=()
[ -n "${ZK_TEST_PG_OWNER:-}" ] && as_owner=(runuser -u "$ZK_TEST_PG_OWNER" --)
pg_ctl() { "${as_owner[@]}" "$ZK_TEST_PG_CTL" -D "$ZK_TEST_PG_DATA" -l "$ZK_TEST_PG_LOG" "$@" >/dev/null; }
# The postmaster and its children.
cluster_pids() {
  local master
  master="$(head -1 "$ZK_TEST_PG_DATA/postmaster.pid")"
  echo "$master"
  ps -o pid= --ppid "$master"
}
