#!/usr/bin/env bash
# The service's wall clock stepped by OFFSET (default -1h) through libfaketime's control file FILE (the
# service runs under it; see run.sh). Only that process's clock moves, never the machine's.
set -euo pipefail
file="$1"
echo "${2:--1h}" >"$file"
