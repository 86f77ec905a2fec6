#!/usr/bin/env bash
# Fuzzes the terminal's outside inputs (command arguments, orders, update manifests) with libFuzzer for a
# bounded time:
#   bench/host/fuzz/run.sh [SECONDS] [JOBS]
# Builds host_inputs_fuzz.cpp with the host sources it reads through, using clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs it for SECONDS (default 120) on JOBS processes (default 1), starting
# from the corpus kept beside this script. New inputs go to a scratch corpus; a crash leaves its input under
# the printed folder and ends the run with status 1. ZK_FUZZ_KEEP=1 keeps the scratch folder.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-120}"
jobs="${2:-1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/zk-host-fuzz.XXXXXX")"
keep="${ZK_FUZZ_KEEP:-}"
cleanup() { if [ -z "$keep" ]; then rm -rf "$work"; else echo "kept $work"; fi; }
trap cleanup EXIT

command -v clang++ >/dev/null || { echo "clang++ is missing (scripts/bootstrap installs it)"; exit 1; }

# The build settings the readers use, as CMake would write them.
mkdir -p "$work/generated"
sed -e 's/@ZK_PUBLISHER@/Zaykora Technologies/; s/@ZK_COMPANY@/Zaykora/' \
    -e 's|@ZK_API_BASE_URL@|http://127.0.0.1:8080/api|; s/@ZK_UPDATE_PUBKEY@//' \
    -e 's/^#cmakedefine01 \(.*\)$/#define \1 0/' \
    "$root/host/build_config.h.in" >"$work/generated/build_config.h"

sources=(
  host/command_args.cpp host/dispatcher.cpp host/json_limits.cpp
  host/order/order_reader.cpp host/printing/kitchen_ticket.cpp host/printing/customer_bill.cpp
  host/printing/text_columns.cpp host/text/unicode_text.cpp host/text/decimal_text.cpp host/printing/ticket_writer.cpp
  host/printing/ticket_time.cpp host/files/order_log.cpp common/io/full_write.cpp common/money.cpp
  host/updater/update_manifest.cpp common/semver.cpp
)
echo "building the fuzz target"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I"$work/generated" \
  "$here/host_inputs_fuzz.cpp" "${sources[@]/#/$root/}" \
  $(pkg-config --cflags --libs icu-uc) -o "$work/host_inputs_fuzz"

mkdir -p "$work/corpus" "$work/artifacts"
echo "fuzzing for ${seconds} s"
parallel=()
if [ "$jobs" -gt 1 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
status=0
(cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./host_inputs_fuzz -max_total_time="$seconds" "${parallel[@]}" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
    "$work/corpus" "$here/corpus" 2>&1 | grep -v -E '^#[0-9]+' ) || status=$?
if [ "$jobs" -gt 1 ]; then tail -n 30 "$work"/fuzz-*.log 2>/dev/null || true; fi
if [ "$status" != 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  keep=1
  echo "the fuzzer found a fault; inputs in $work/artifacts:"
  ls -l "$work/artifacts"
  exit 1
fi
echo "no fault in ${seconds} s; $(ls "$work/corpus" | wc -l) new inputs (not kept)"
