#!/usr/bin/env bash
# Every PostgreSQL process stopped (SIGSTOP) for SECONDS (default 20), then continued: a server that holds its
# connections open and answers nothing, as a hung host or a stalled disk would.
set -euo pipefail
. "$(dirname "$0")/pg_common.sh"
pids="$(cluster_pids)"
trap 'kill -CONT $pids 2>/dev/null || true' EXIT
kill -STOP $pids
sleep "${1:-20}"
