#!/usr/bin/env bash
# The filesystem holding DIR filled up for SECONDS (default 20), then the room given back.
set -euo pipefail
dir="$1"
trap 'rm -f "$dir/zk-filler"' EXIT
dd if=/dev/zero of="$dir/zk-filler" bs=64k status=none 2>/dev/null || true
sleep "${2:-20}"
