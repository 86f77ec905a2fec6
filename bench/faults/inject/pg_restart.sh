#!/usr/bin/env bash
# PostgreSQL restarted (every connection ends); returns once it accepts connections again.
set -euo pipefail
. "$(dirname "$0")/pg_common.sh"
pg_ctl -m fast -w -t 60 restart
