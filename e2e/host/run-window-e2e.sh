#!/usr/bin/env bash
# End-to-end test of the real terminal window under a private Xvfb display:
#   run-window-e2e.sh PATH/TO/zaykora
# The host loads its embedded interface; a test-only page script (window-roundtrip.js, passed
# through ZAYKORA_TEST_PAGE_SCRIPT, which only builds configured with -DZK_TEST_PAGE_SCRIPT=ON
# honour) round-trips commands through window.__HOST__.core.invoke and reports on the console.
# A second run must find the local storage written by the first. Everything runs under a
# temporary HOME and XDG folders.
set -uo pipefail

bin="$(realpath "${1:?usage: run-window-e2e.sh PATH/TO/zaykora}")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/zk-host-e2e.XXXXXX")"
xvfb_pid=""
bus_pid=""
app_pid=""

cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() {  # expect_line LOG TEXT: the log holds the console line "E2E TEXT"
  if ! grep -qF "CONSOLE LOG E2E $2" "$1"; then
    fail "expected console line: E2E $2"
  fi
}

# Without a display the window cannot open: the fatal message, exit status 1.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" >"$work/nodisplay.log" 2>&1
status=$?
[ "$status" = 1 ] || fail "without a display: exit status $status, expected 1"
grep -qx "error while running host application" "$work/nodisplay.log" ||
  fail "without a display: no fatal message ($(cat "$work/nodisplay.log"))"

. "$here/../lib/private-display.sh"
start_private_display "$work" || exit 1

# The desktop's handler for mail, telephone and web links: a stand-in that records each address it is given.
opened="$work/opened.txt"
mkdir -p "$work/data/applications" "$work/config"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$opened" >"$work/record-uri.sh"
chmod +x "$work/record-uri.sh"
cat >"$work/data/applications/zk-record-uri.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Record address
Exec=$work/record-uri.sh %u
NoDisplay=true
MimeType=x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
{
  echo "[Default Applications]"
  for scheme in mailto tel http https; do echo "x-scheme-handler/$scheme=zk-record-uri.desktop"; done
} >"$work/config/mimeapps.list"

wait_for_opened() {  # wait_for_opened ADDRESS: the stand-in handler was given ADDRESS (20 s at most)
  for _ in $(seq 1 200); do
    grep -qxF "$1" "$opened" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the desktop handler was not given $1 within 20 s"
  return 1
}

click_links() {  # clicks the page's mail link and new-window link for real, then its report button
  local wid
  wid=$(DISPLAY="$display" timeout 10 xdotool search --sync --onlyvisible --name '^Zaykora$' | head -n1)
  [ -n "$wid" ] || { fail "no window to click in"; return; }
  DISPLAY="$display" xdotool mousemove --window "$wid" 150 20 click 1
  wait_for_opened "mailto:support@zaykora.example?subject=Help"
  DISPLAY="$display" xdotool mousemove --window "$wid" 150 60 click 1
  wait_for_opened "https://zaykora.example/new"
  DISPLAY="$display" xdotool mousemove --window "$wid" 150 100 click 1
}

run_window() {  # run_window LOG: starts the host, waits for the page script, closes the window
  local log="$1"
  env DISPLAY="$display" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1 ZAYKORA_TEST_PAGE_SCRIPT="$here/window-roundtrip.js" \
    "$bin" >"$log" 2>&1 &
  app_pid=$!
  local done="" clicked=""
  for _ in $(seq 1 600); do
    if grep -qsE "CONSOLE LOG E2E (DONE|FAILED)" "$log"; then done=1; break; fi
    if [ -z "$clicked" ] && grep -qs "CONSOLE LOG E2E LINKS READY" "$log"; then clicked=1; click_links; fi
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$done" ] || fail "the page script did not finish within 60 s"
  if [ "${2:-}" = check-title ]; then
    # The window keeps the product name whatever the page's document title is.
    DISPLAY="$display" xwininfo -root -tree >"$work/windows.txt" 2>&1 || fail "xwininfo failed"
    grep -q '"Zaykora": ("zaykora" "Zaykora")' "$work/windows.txt" ||
      fail "no window titled \"Zaykora\": $(grep -i zaykora "$work/windows.txt")"
  fi
  # A termination request closes the window like the user does; the process then ends normally.
  kill -TERM "$app_pid" 2>/dev/null
  local ended=""
  for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  [ -n "$ended" ] || fail "the host did not end within 10 s of SIGTERM"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "the host ended with status $status"
}

run_window "$work/run1.log" check-title
log="$work/run1.log"
expect_line "$log" 'globals ["__HOST_INTERNALS__","__HOST__"]'
expect_line "$log" 'metadata {"currentWindow":{"label":"main"},"currentWebview":{"windowLabel":"main","label":"main"}}'
expect_line "$log" 'stored null'
expect_line "$log" 'page {"url":"zaykora://localhost/index.html","title":"Zaykora - POS","rendered":true}'
expect_line "$log" 'window {"inner":"1400x900","position":"100,50"}'
expect_line "$log" 'get_app_version {"ok":"0.2.9004"}'
expect_line "$log" 'unknown command {"rejected":"Command NoSuch not found","type":"string"}'
expect_line "$log" 'missing key {"rejected":"invalid args `defaultName` for command `save_csv_file`: command save_csv_file missing required key defaultName","type":"string"}'
expect_line "$log" 'bytes payload {"rejected":"invalid args `content` for command `save_csv_file`: command save_csv_file expected a value for key content but the IPC call used a bytes payload","type":"string"}'
expect_line "$log" 'gst_percent text {"rejected":"invalid args `args` for command `print_kot_local`: invalid type: string \"5\", expected f64","type":"string"}'
expect_line "$log" 'unlisten "function"'
expect_line "$log" 'events ["a {\"event\":\"update-progress\",\"payload\":{\"downloaded\":1,\"total\":null,\"percent\":0}}","b 1","b 2"]'
expect_line "$log" 'client route "<!doctype html>"'
expect_line "$log" 'logo type "image/png"'
expect_line "$log" 'background command answered true'
[ -d "$work/data/com.zaykora.pos" ] || fail "no web view data folder under XDG_DATA_HOME/com.zaykora.pos"
# Links that leave the interface: the page stayed, the desktop got the mail, telephone and web links (those
# followed by script too), and nothing else; a frame other than the main one cannot invoke commands.
expect_line "$log" 'stayed {"origin":"zaykora://localhost","marker":true}'
expect_line "$log" 'framed invocation "{\"ok\":false,\"error\":\"invocations are accepted only from the interface\"}"'
wait_for_opened "tel:+911234567890"
wait_for_opened "https://zaykora.example/help"
expected_opened=$'https://zaykora.example/help\nhttps://zaykora.example/new\nmailto:support@zaykora.example?subject=Help\ntel:+911234567890'
[ "$(sort "$opened" 2>/dev/null)" = "$expected_opened" ] ||
  fail "the desktop handler was given: $(tr '\n' ' ' <"$opened" 2>/dev/null)"

# Second run: the local storage written by the first is still there.
run_window "$work/run2.log"
expect_line "$work/run2.log" 'stored "written by the first run"'

if [ "$failures" != 0 ]; then
  for f in run1 run2; do
    [ -f "$work/$f.log" ] && { echo "---- $f.log"; grep -v "^$" "$work/$f.log" | head -60; }
  done
  exit 1
fi
echo "host window end-to-end: all checks passed"
