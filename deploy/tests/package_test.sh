#!/usr/bin/env bash
# The two Debian packages, made by CPack from an already built tree (nothing is compiled here):
#   - their contents, control fields, dependencies and conffile (dpkg-deb -c / -I / -f);
#   - the systemd unit, checked by `systemd-analyze verify` where the package installed it;
#   - install, a start of the installed service as its own user, upgrade, removal and purge with the real dpkg,
#     adduser and maintainer scripts, in a throwaway root: this machine's /usr, /etc and /var under copy-on-write
#     overlays in a private mount namespace, so nothing reaches the real system. No systemd runs there (nor on
#     this machine), so the scripts' systemctl branches are skipped as in any container; enabling the unit
#     (deb-systemd-helper) does run.
# Usage: package_test.sh BUILD_DIR   (as root: the throwaway root needs mount and chroot)
set -euo pipefail

if [ "${1:-}" = --in-root ]; then
  in_root=1
  shift
fi
build="$(cd "$1" && pwd)"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
has() { grep -qE "$1" && echo yes || echo no; }  # has REGEX < text

# ---- inside the private mount namespace ----
if [ -n "${in_root:-}" ]; then
  work="$2"
  R="$work/root"
  mkdir -p "$R"/{usr,etc,var,proc,dev,tmp,run}
  for d in usr etc var; do
    mkdir -p "$work/upper/$d" "$work/overlay-work/$d"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/upper/$d,workdir=$work/overlay-work/$d" "$R/$d"
  done
  for l in bin sbin lib lib64; do [ -L "/$l" ] && ln -s "$(readlink "/$l")" "$R/$l"; done
  mount --rbind /dev "$R/dev"
  mount -t proc proc "$R/proc"
  mount -t tmpfs tmpfs "$R/tmp"
  mount -t tmpfs tmpfs "$R/run"
  cp "$work"/debs/*.deb "$R/tmp/"
  inroot() { chroot "$R" "$@"; }
  for f in "$R"/tmp/*.deb; do
    case "${f##*/}" in
      zaykora-cloud_*+upgrade*) cloud_v2="${f##*/}" ;;
      zaykora-cloud_*) cloud_v1="${f##*/}" ;;
      zaykora_*) terminal="${f##*/}" ;;
    esac
  done

  echo "-- install"
  inroot dpkg -i "/tmp/$cloud_v1" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  user=$(inroot getent passwd zaykora-cloud || true)
  check "system user made by adduser" yes "$(has '^zaykora-cloud:x:[0-9]{1,3}:[0-9]+:.*:/var/lib/zaykora-cloud:/usr/sbin/nologin$' <<<"$user")"
  check "state folder owner and mode" "zaykora-cloud zaykora-cloud 750" "$(inroot stat -c '%U %G %a' /var/lib/zaykora-cloud)"
  check "settings file owner and mode" "root root 600" "$(inroot stat -c '%U %G %a' /etc/zaykora-cloud/cloud.env)"
  check "unit enabled" yes "$([ -L "$R/etc/systemd/system/multi-user.target.wants/zaykora-cloud.service" ] && echo yes || echo no)"
  inroot systemd-analyze verify /lib/systemd/system/zaykora-cloud.service >"$work/verify.log" 2>&1 && verified=0 || verified=$?
  check "systemd-analyze verify: exit code" 0 "$verified"
  check "systemd-analyze verify: no complaints" "" "$(cat "$work/verify.log")"
  inroot systemd-analyze security --offline=yes /lib/systemd/system/zaykora-cloud.service 2>/dev/null |
    grep -E 'Overall exposure level' || true

  echo "-- the installed service, as its user, with the installed settings"
  (
    set -a
    # shellcheck disable=SC1091
    . "$R/etc/zaykora-cloud/cloud.env"
    set +a
    exec chroot "$R" setpriv --reuid="$(cut -d: -f3 <<<"$user")" --regid="$(cut -d: -f4 <<<"$user")" --clear-groups \
      /usr/bin/zaykora-cloud --listen 127.0.0.1:0
  ) >"$work/service.log" 2>&1 &
  service=$!
  port=""
  for _ in $(seq 300); do
    port=$(grep -m1 -oE 'listening on http://127\.0\.0\.1:[0-9]+' "$work/service.log" | sed 's/.*://') && [ -n "$port" ] && break
    kill -0 "$service" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "FAIL: the installed service did not start"; cat "$work/service.log"; exit 1; }
  check "installed service ready" '{"status":"ready"}' "$(curl -s "http://127.0.0.1:$port/api/ready")"
  check "installed interface served" yes "$(curl -s "http://127.0.0.1:$port/" | has '<div id="root"')"
  kill -TERM "$service"
  wait "$service" && code=0 || code=$?
  check "installed service exit code after SIGTERM" 0 "$code"
  check "database in the state folder, owned by the service" zaykora-cloud "$(inroot stat -c %U /var/lib/zaykora-cloud/zaykora.db)"

  echo "-- upgrade with an edited settings file"
  echo "ZK_UTC_OFFSET=+04:00" >>"$R/etc/zaykora-cloud/cloud.env"
  inroot dpkg -i "/tmp/$cloud_v2" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  check "upgraded version" "$(dpkg-deb -f "$R/tmp/$cloud_v2" Version)" "$(inroot dpkg-query -W -f '${Version}' zaykora-cloud)"
  check "edited settings kept" yes "$(has '^ZK_UTC_OFFSET=\+04:00$' <"$R/etc/zaykora-cloud/cloud.env")"
  check "database kept on upgrade" yes "$([ -s "$R/var/lib/zaykora-cloud/zaykora.db" ] && echo yes || echo no)"
  check "same user after upgrade" "$user" "$(inroot getent passwd zaykora-cloud)"

  echo "-- remove"
  inroot dpkg -r zaykora-cloud >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  check "program removed" no "$([ -e "$R/usr/bin/zaykora-cloud" ] && echo yes || echo no)"
  check "unit removed" no "$([ -e "$R/lib/systemd/system/zaykora-cloud.service" ] && echo yes || echo no)"
  check "state kept on remove" yes "$([ -s "$R/var/lib/zaykora-cloud/zaykora.db" ] && echo yes || echo no)"
  check "settings kept on remove" yes "$([ -f "$R/etc/zaykora-cloud/cloud.env" ] && echo yes || echo no)"
  check "package state after remove" "deinstall ok config-files" "$(inroot dpkg-query -W -f '${Status}' zaykora-cloud)"

  echo "-- purge"
  inroot dpkg -P zaykora-cloud >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  check "state removed on purge" no "$([ -e "$R/var/lib/zaykora-cloud" ] && echo yes || echo no)"
  check "settings removed on purge" no "$([ -e "$R/etc/zaykora-cloud" ] && echo yes || echo no)"
  check "unit enablement removed on purge" no \
    "$([ -e "$R/etc/systemd/system/multi-user.target.wants/zaykora-cloud.service" ] && echo yes || echo no)"

  echo "-- the terminal"
  inroot dpkg -i "/tmp/$terminal" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  check "terminal version" "$(dpkg-deb -f "$R/tmp/$terminal" Version)" "$(inroot /usr/bin/zaykora --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')"
  check "terminal's window module installed" yes "$([ -f "$R/usr/lib/zaykora/libzaykora-gtk.so" ] && echo yes || echo no)"
  inroot dpkg -P zaykora >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
  check "terminal purged" no "$([ -e "$R/usr/bin/zaykora" ] && echo yes || echo no)"
  exit $((failures > 0))
fi

# ---- outside: build the packages, read them, then the throwaway root ----
work="$(mktemp -d /tmp/zk-package-test.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# gzip: the test needs packages quickly, not small ones.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$work/debs" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip) >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
cloud=$(ls "$work"/debs/zaykora-cloud_*.deb)
terminal=$(ls "$work"/debs/zaykora_*.deb)
ls -l "$work"/debs

echo "-- zaykora-cloud contents"
contents=$(dpkg-deb -c "$cloud")
for f in ./usr/bin/zaykora-cloud ./usr/share/zaykora-cloud/index.html ./lib/systemd/system/zaykora-cloud.service \
         ./usr/share/doc/zaykora-cloud/examples/zaykora-cloud.conf; do
  check "zaykora-cloud has $f" yes "$(has " $f\$" <<<"$contents")"
done
check "settings file root-only" yes "$(has '^-rw------- root/root .* \./etc/zaykora-cloud/cloud\.env$' <<<"$contents")"
check "no build stamp shipped" no "$(has 'zk-build-stamp' <<<"$contents")"
check "conffile declared" /etc/zaykora-cloud/cloud.env "$(dpkg-deb -I "$cloud" conffiles)"
info=$(dpkg-deb -I "$cloud")
for script in postinst prerm postrm; do check "zaykora-cloud has $script" yes "$(has " $script +" <<<"$info")"; done
depends=$(dpkg-deb -f "$cloud" Depends)
for dep in adduser libc6 libmicrohttpd12 libsqlite3-0 libpq5 libsodium23; do
  check "zaykora-cloud depends on $dep" yes "$(has "(^|, )$dep( |,|$)" <<<"$depends")"
done
check "zaykora-cloud package name" zaykora-cloud "$(dpkg-deb -f "$cloud" Package)"

echo "-- zaykora contents"
contents=$(dpkg-deb -c "$terminal")
for f in ./usr/bin/zaykora ./usr/lib/zaykora/libzaykora-gtk.so ./usr/share/applications/com.zaykora.pos.desktop \
         ./usr/share/icons/hicolor/32x32/apps/zaykora.png ./usr/share/icons/hicolor/128x128/apps/zaykora.png \
         ./usr/share/icons/hicolor/256x256/apps/zaykora.png; do
  check "zaykora has $f" yes "$(has " $f\$" <<<"$contents")"
done
check "the terminal carries no service files" no "$(has 'zaykora-cloud' <<<"$contents")"
depends=$(dpkg-deb -f "$terminal" Depends)
for dep in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libcups2 libcurl4 libsodium23; do
  check "zaykora depends on $dep" yes "$(has "(^|, )$dep( |,|$)" <<<"$depends")"
done

# The upgrade: the same package under a higher version.
version=$(dpkg-deb -f "$cloud" Version)
dpkg-deb -R "$cloud" "$work/next"
sed -i "s/^Version: .*/Version: ${version}+upgrade1/" "$work/next/DEBIAN/control"
dpkg-deb -Zgzip -b "$work/next" "$work/debs/zaykora-cloud_${version}+upgrade1_$(dpkg-deb -f "$cloud" Architecture).deb" >/dev/null

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "skipped: the install round trip needs root with mount rights (a private mount namespace and chroot)"
  exit 77
fi
unshare -m --propagation private "$0" --in-root "$build" "$work"
