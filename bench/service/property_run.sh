#!/usr/bin/env bash
# The property-based run of ui/core/apiDocument.property.live.test.ts at length: requests generated from the
# service's API document against a fresh service, every one valid by the document, none may be refused as
# malformed or fail on the server. make test runs the same with 40 requests.
# Usage: bench/service/property_run.sh [RUNS] [SEED]   (defaults 2000 and 26; needs a built checkout)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/ui"
ZK_PROPERTY_RUNS="${1:-2000}" ZK_PROPERTY_SEED="${2:-26}" npx vitest run core/apiDocument.property.live.test.ts
