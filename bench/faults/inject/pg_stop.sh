#!/usr/bin/env bash
# PostgreSQL down for SECONDS (default 20), then started with the options it ran with; returns once it
# accepts connections again.
set -euo pipefail
. "$(dirname "$0")/pg_common.sh"
# postmaster.opts holds the server's command line: the program, then its options (quoted for a shell).
opts="$(cut -d' ' -f2- "$ZK_TEST_PG_DATA/postmaster.opts")"
pg_ctl -m fast -w stop
sleep "${1:-20}"
pg_ctl -w -t 60 -o "$opts" start
