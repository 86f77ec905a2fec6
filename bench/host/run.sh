#!/usr/bin/env bash
# Start-up benchmark of the terminal window against the platform's floor.
#   bench/host/run.sh [PATH/TO/zaykora] [RUNS] [VARIANT...]
# The program must be a test build (-DZK_TEST_PAGE_SCRIPT=ON): the page reports its timings through the test
# page script, and each VARIANT is a web settings text passed as ZAYKORA_TEST_WEB_SETTINGS ("shipped" runs
# the program's own settings; default variants: shipped and webkit-defaults).
# For each program, RUNS times (default 5) on a private Xvfb display and session bus: the time from
# process start to the page's first script and to its load event (the page reports both on the
# console), and the peak resident memory (VmHWM) of the UI process and of its WebKit web and
# network processes, read one second after the load. Prints every run and the median of each
# figure for the host (showing its embedded interface) in each variant and for a bare WebKitGTK window
# (built here, default settings) showing a static page (written here), with the host's ratio to that floor.
# Timings are wall-clock and move with the machine's load; compare runs made at the same time.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/bench/host"
host_bin="$(realpath "${1:-$root/build/zaykora}")"
runs="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(shipped webkit-defaults)
work="$(mktemp -d "${TMPDIR:-/tmp}/zk-host-bench.XXXXXX")"
xvfb_pid=""
bus_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null || true
  [ -n "${ZK_BENCH_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# The floor: a bare window and a static page.
gcc -O2 -o "$work/bare_window" "$here/bare_window.c" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
cat >"$work/static.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Floor</title>
<script>
console.log('BENCH START ' + Date.now());
window.addEventListener('load', function () { console.log('BENCH LOADED ' + Date.now()); });
</script>
</head><body><h1>Zaykora</h1><p>Static page.</p></body></html>
HTML

. "$root/e2e/lib/private-display.sh"
start_private_display "$work" || exit 1

now_ms() { date +%s%3N; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# measure NAME COMMAND...: one run; appends "start_ms load_ms ui_kB web_kB net_kB total_kB" to
# $work/NAME.txt. The page reports the wall-clock time of its first script and of its load event.
measure() {
  local name="$1"; shift
  local log="$work/$name.log"
  local profile="${name#warmup-}"  # the warm-up run creates the profile its series then uses
  local start
  start=$(now_ms)
  env DISPLAY="$display" HOME="$work/home-$profile" XDG_DATA_HOME="$work/data-$profile" \
    XDG_CACHE_HOME="$work/cache-$profile" NO_AT_BRIDGE=1 "$@" >"$log" 2>&1 &
  app_pid=$!
  for _ in $(seq 1 6000); do
    grep -qs "BENCH LOADED" "$log" && break
    sleep 0.01
  done
  grep -qs "BENCH LOADED" "$log" || { echo "$name: no load event within 60 s" >&2; cat "$log" >&2; exit 1; }
  local page loaded
  page=$(grep -o "BENCH START [0-9]*" "$log" | head -n1 | awk '{print $3}')
  loaded=$(grep -o "BENCH LOADED [0-9]*" "$log" | head -n1 | awk '{print $3}')
  sleep 1
  local ui web=0 net=0 child
  ui=$(hwm_kb "$app_pid")
  for child in $(pgrep -P "$app_pid" || true); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in
      WebKitWebProces*) web=$((web + $(hwm_kb "$child"))) ;;
      WebKitNetworkPr*) net=$((net + $(hwm_kb "$child"))) ;;
    esac
  done
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  app_pid=""
  echo "$((page - start)) $((loaded - start)) $ui $web $net $((ui + web + net))" >>"$work/$name.txt"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
column_median() { awk -v c="$2" '{print $c}' "$work/$1.txt" | median; }

# host_command VARIANT: the host's command line for one variant.
host_command() {
  local settings=()
  [ "$1" = shipped ] || settings=(ZAYKORA_TEST_WEB_SETTINGS="$1")
  echo env ZAYKORA_TEST_PAGE_SCRIPT="$here/load-script.js" "${settings[@]}" "$host_bin"
}

# One warm-up run each creates the profiles; then the runs alternate so that load on the machine
# affects every program alike.
for v in "${!variants[@]}"; do
  measure "warmup-host$v" $(host_command "${variants[$v]}")
done
measure warmup-floor "$work/bare_window" "file://$work/static.html" "$work/data-floor/profile"
rm -f "$work"/warmup-*.txt
for i in $(seq 1 "$runs"); do
  for v in "${!variants[@]}"; do
    measure "host$v" $(host_command "${variants[$v]}")
  done
  measure floor "$work/bare_window" "file://$work/static.html" "$work/data-floor/profile"
done

echo "runs (page_ms load_ms ui_kB web_kB net_kB total_kB):"
for v in "${!variants[@]}"; do
  echo "  host, ${variants[$v]}:"
  sed 's/^/    /' "$work/host$v.txt"
done
echo "  floor:"
sed 's/^/    /' "$work/floor.txt"

row() {  # row NAME LABEL COLUMN DIVISOR UNIT
  local h f
  h=$(column_median "$1" "$3")
  f=$(column_median floor "$3")
  awk -v l="$2" -v h="$h" -v f="$f" -v d="$4" -v u="$5" \
    'BEGIN {printf "  %-30s %9.1f %-2s %9.1f %-2s %7.2fx\n", l, h/d, u, f/d, u, (f > 0 ? h/f : 0)}'
}
for v in "${!variants[@]}"; do
  echo
  printf "zaykora, %s (median of %s runs)\n  %-30s %12s %12s %8s\n" "${variants[$v]}" "$runs" "" "zaykora" "floor" "ratio"
  row "host$v" "start to first page script" 1 1 ms
  row "host$v" "start to load event" 2 1 ms
  row "host$v" "peak RSS, UI process" 3 1024 MB
  row "host$v" "peak RSS, web process" 4 1024 MB
  row "host$v" "peak RSS, network process" 5 1024 MB
  row "host$v" "peak RSS, all three" 6 1024 MB
done
