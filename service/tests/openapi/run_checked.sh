#!/usr/bin/env bash
# Runs one HTTP test suite with its answers recorded, then checks every recorded answer against the OpenAPI
# document. usage: run_checked.sh openapi.yaml SUITE [wrapper...]  (a wrapper such as with_private_postgres.sh
# goes before the suite: run_checked.sh DOC with_private_postgres.sh SUITE)
set -u
doc="$1"
shift
record="$(mktemp -t zk-answers-XXXXXX.jsonl)"
trap 'rm -f "$record"' EXIT
ZK_RECORD_RESPONSES="$record" "$@"
suite=$?
python3 "$(dirname "$0")/check_answers.py" "$doc" "$record"
checked=$?
[ "$suite" -ne 0 ] && exit "$suite"
exit "$checked"
