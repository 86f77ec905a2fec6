#!/usr/bin/env bash
# A day offline replayed: 300 orders (about 1,000 queued changes) sent to the real service in one pass.
# Needs a built checkout (build/zaykora-cloud, build/ui-dist).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/ui"
ZK_BENCH_REPLAY=1 npx vitest run core/orders/replayDay.live.test.ts --reporter=verbose 2>&1 | grep -E 'replay:|✓|×|FAIL'
