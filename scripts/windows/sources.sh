#!/usr/bin/env bash
# Fetches a Debian source package through a private apt configuration (the system's own lists and settings
# are not touched) and checks it against its pinned checksum.
#   scripts/windows/sources.sh WORK_DIR NAME VERSION ORIG_SHA256 OUT_DIR
# Leaves the unpacked source tree in OUT_DIR.
set -euo pipefail
work="$1" name="$2" version="$3" sha256="$4" out="$5"

apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/sources.list.d" \
  "$apt_dir/etc/preferences.d" "$apt_dir/etc/apt.conf.d"
cat >"$apt_dir/etc/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/etc/sources.list";
Dir::Etc::SourceParts "$apt_dir/etc/sources.list.d";
Dir::Etc::Preferences "$apt_dir/etc/preferences";
Dir::Etc::PreferencesParts "$apt_dir/etc/preferences.d";
Dir::Etc::Parts "$apt_dir/etc/apt.conf.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::State::status "/var/lib/dpkg/status";
APT::Sandbox::User "root";
EOF
export APT_CONFIG="$apt_dir/apt.conf"
if [ ! -f "$apt_dir/updated" ]; then
  apt-get update -q >/dev/null
  touch "$apt_dir/updated"
fi

fetch="$work/fetch/$name-$version"
rm -rf "$fetch" && mkdir -p "$fetch"
(cd "$fetch" && apt-get source -q --download-only --only-source "$name=$version" 2>/dev/null >/dev/null)
orig=$(find "$fetch" -maxdepth 1 -name "${name}_*.orig.tar.*" ! -name "*.asc" | head -1)
[ -n "$orig" ] || { echo "sources: no original tarball for $name $version" >&2; exit 1; }
actual=$(sha256sum "$orig" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "sources: $orig has sha256 $actual, pinned $sha256" >&2
  exit 1
fi
rm -rf "$out" && mkdir -p "$out"
tar -xf "$orig" -C "$out" --strip-components=1
# Debian's patches (security fixes among them) apply on top of the original source.
debian=$(find "$fetch" -maxdepth 1 -name "${name}_*.debian.tar.*" | head -1)
if [ -n "$debian" ]; then
  tar -xf "$debian" -C "$out"
  if [ -f "$out/debian/patches/series" ]; then
    while read -r patch _; do
      case "$patch" in '' | '#'*) continue ;; esac
      patch -d "$out" -p1 -s <"$out/debian/patches/$patch"
    done <"$out/debian/patches/series"
  fi
fi
