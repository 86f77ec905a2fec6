#!/usr/bin/env bash
# The service killed outright (SIGKILL) by the pid in PIDFILE; its supervisor (run.sh) starts it again.
# Returns once the new process answers /api/health on PORT.
set -euo pipefail
pidfile="$1" port="$2"
old="$(cat "$pidfile")"
kill -9 "$old"
for _ in $(seq 1 300); do
  new="$(cat "$pidfile" 2>/dev/null || true)"
  if [ -n "$new" ] && [ "$new" != "$old" ] && curl -fsS -o /dev/null "http://127.0.0.1:$port/api/health"; then exit 0; fi
  sleep 0.05
done
exit 1
