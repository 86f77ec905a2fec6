#!/usr/bin/env bash
# The nginx edge of deploy/nginx/zaykora-cloud.conf, run for real on loopback in front of the real service:
# the configuration passes `nginx -t`, requests pass through over HTTPS and HTTP/2, a JSON body over the limit
# is refused by nginx (413) while the upload route takes more. Usage: nginx_test.sh ZAYKORA_CLOUD_BIN
set -euo pipefail
cloud_bin="$1"
conf="$(cd "$(dirname "$0")/.." && pwd)/nginx/zaykora-cloud.conf"
nginx_bin="${ZK_NGINX_BIN:-/usr/sbin/nginx}"

work="$(mktemp -d /tmp/zk-nginx-test.XXXXXX)"
service_pid=""
nginx_pid=""
# Each step may fail (a process already gone) without stopping the rest.
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# Waits (up to 20 s) until FILE holds a line matching PATTERN; prints the match.
wait_for_line() {
  for _ in $(seq 200); do
    if grep -m1 -oE "$2" "$1" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The service, on a free loopback port, trusting nginx's X-Forwarded-For.
mkdir -p "$work/data" "$work/ui"
echo '<!doctype html><title>Zaykora</title>' >"$work/ui/index.html"
"$cloud_bin" --listen 127.0.0.1:0 --db "sqlite:$work/data/zaykora.db" --data-dir "$work/data" \
  --static-dir "$work/ui" --trusted-proxies 127.0.0.1 \
  --superadmin-email edge@zaykora.test --superadmin-password edge-test-pass >"$work/service.log" 2>&1 &
service_pid=$!
service_port=$(wait_for_line "$work/service.log" 'listening on http://127\.0\.0\.1:[0-9]+' | sed 's/.*://') ||
  { cat "$work/service.log"; exit 1; }

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=localhost \
  -keyout "$work/privkey.pem" -out "$work/fullchain.pem" >/dev/null 2>&1

# The shipped site file with the test's ports, certificate and no port-80 server; every edit must apply.
edited="$work/zaykora-cloud.conf"
rewrite() {  # rewrite SED-EXPRESSION: applies it and fails when it changed nothing
  local before
  before=$(sha256sum <"$edited")
  sed -i -E "$1" "$edited"
  [ "$before" != "$(sha256sum <"$edited")" ] || { echo "FAIL: the site file no longer matches: $1"; exit 1; }
}

# nginx on a free loopback port (retried when another process takes it first), below the kernel's range of
# ports for outgoing connections so that other tests' connections do not take it.
for attempt in 1 2 3 4 5; do
  edge_port=$((20000 + RANDOM % 12000))
  cp "$conf" "$edited"
  rewrite "s#server 127\.0\.0\.1:8080;#server 127.0.0.1:$service_port;#"
  rewrite "s#listen 443 ssl http2;#listen 127.0.0.1:$edge_port ssl http2;#"
  rewrite '/listen \[::\]:(80|443)/d'
  rewrite "s#listen 80;#listen unix:$work/redirect.sock;#"
  rewrite "s#/etc/ssl/zaykora-cloud/#$work/#g"
  cat >"$work/nginx.conf" <<EOF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
daemon off;
user root;
events { worker_connections 256; }
http {
  access_log $work/access.log;
  client_body_temp_path $work/client_body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  include $edited;
}
EOF
  if [ "$attempt" = 1 ]; then
    "$nginx_bin" -t -q -p "$work" -e "$work/error.log" -c "$work/nginx.conf" ||
      { echo "FAIL: nginx -t"; cat "$work/error.log"; exit 1; }
    echo "ok: nginx -t accepts the site file"
  fi
  "$nginx_bin" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
  nginx_pid=$!
  up=""
  for _ in $(seq 100); do
    if curl -sk -o /dev/null "https://127.0.0.1:$edge_port/api/health"; then up=1; break; fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$up" ] && break
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  rm -f "$work/redirect.sock"  # left by the nginx that could not start; the next one binds it again
  nginx_pid=""
done
[ -n "$nginx_pid" ] || { echo "FAIL: nginx did not start"; cat "$work/error.log"; exit 1; }
edge="https://127.0.0.1:$edge_port"

check "health through the edge" '{"status":"ok"}' "$(curl -sk "$edge/api/health")"
check "ready through the edge" 200 "$(curl -sk -o /dev/null -w '%{http_code}' "$edge/api/ready")"
check "HTTP/2" 2 "$(curl -sk --http2 -o /dev/null -w '%{http_version}' "$edge/api/health")"
check "the interface page" 200 "$(curl -sk -o /dev/null -w '%{http_code}' "$edge/")"

# A JSON body of 9 MiB: nginx answers 413 itself (an HTML page, not the service's JSON).
head -c $((9 * 1024 * 1024)) /dev/zero | tr '\0' 'a' >"$work/big.json"
code=$(curl -sk -o "$work/big.out" -w '%{http_code}' -H 'Content-Type: application/json' \
  --data-binary @"$work/big.json" "$edge/api/orders")
check "9 MiB JSON body refused by nginx" 413 "$code"
check "the refusal is nginx's page" 1 "$(grep -c '<center>nginx' "$work/big.out" || true)"
# The same size on the upload route reaches the service and is stored. (Signed in: a service refusing a
# stranger before the body has arrived closes the connection, which nginx may report as 502.)
token=$(curl -sk -H 'Content-Type: application/json' \
  -d '{"email":"edge@zaykora.test","password":"edge-test-pass"}' "$edge/api/auth/login" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)["access_token"])')
cp "$work/big.json" "$work/edge-test.zip"
code=$(curl -sk -o "$work/upload.out" -w '%{http_code}' -H "Authorization: Bearer $token" \
  -F "file=@$work/edge-test.zip" "$edge/api/updater/upload")
check "9 MiB upload passed on to the service" 201 "$code"
check "the service stored all of it" $((9 * 1024 * 1024)) "$(stat -c %s "$work/data/releases/edge-test.zip" 2>/dev/null || echo 0)"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; cat "$work/error.log"; exit 1; }
echo "all checks passed"
