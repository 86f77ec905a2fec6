#!/usr/bin/env bash
# Mutation probe of the interface's rules with Stryker: bench/mutation/stryker.sh [FILES]
# FILES: comma-separated globs under ui/ (default: core/money.ts, core/orders and core/offline, tests excluded).
# The live suites are left out (they skip without a service binary); the report lands in build/mutation/stryker/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/ui"
args=(run ../bench/mutation/stryker.config.mjs)
if [[ $# -gt 0 ]]; then args+=(--mutate "$1,!**/*.test.ts,!**/*.test.tsx"); fi
# Sandboxes are made in build/mutation/stryker-tmp; the money suite reads ../../common from its sandbox.
mkdir -p "$root/build/mutation/stryker-tmp"
ln -sfn "$root/common" "$root/build/mutation/stryker-tmp/common"
ZK_CLOUD_BIN=/nonexistent/zaykora-cloud exec npx stryker "${args[@]}"
