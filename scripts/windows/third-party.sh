#!/usr/bin/env bash
# Builds the terminal's third-party libraries for Windows as static mingw-w64 libraries, from Debian's source
# packages pinned below by version and checksum of the original tarball.
#   scripts/windows/third-party.sh BUILD_DIR
# Each library lands in BUILD_DIR/deps/<name> (include/, lib/). A build is kept under BUILD_DIR and, so that a
# fresh clone on the same machine need not build again, in ZK_WINDOWS_CACHE (default /var/cache/zaykora-windows),
# keyed by the pin and by this script's own checksum.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
deps="$out/deps"
work="$out/third-party"
cache="${ZK_WINDOWS_CACHE:-/var/cache/zaykora-windows}"
jobs="${ZK_WINDOWS_JOBS:-2}"

# name          Debian version        sha256 of the original tarball
PINS="
libsodium 1.0.18-1+deb12u1 d59323c6b712a1519a5daf710b68f5e7fde57040845ffec53850911f10a5d4f4
brotli    1.0.9-2          f9e8d81d0405ba66d181529af42a3354f838c939095ff99930da6aa9cdf6fe46
icu       72.1-3+deb12u1   a2d2d38217092a7ed56635e34467f92f976b370e20182ad325edea6681a71d68
"

CC="x86_64-w64-mingw32-gcc-posix"
CXX="x86_64-w64-mingw32-g++-posix"
AR="x86_64-w64-mingw32-ar"
if command -v ccache >/dev/null; then CC="ccache $CC" CXX="ccache $CXX"; fi
recipe=$(cat "$here/third-party.sh" "$here/sources.sh" | sha256sum | cut -c1-12)

# Compiles every file listed on standard input with COMPILER FLAGS..., `jobs` at a time, into OBJ_DIR.
compile_all() {
  local obj_dir="$1"
  shift
  mkdir -p "$obj_dir"
  export obj_dir
  # Objects are named after the whole path so that equal file names in different folders do not collide.
  xargs -P "$jobs" -I{} sh -c 'o="$obj_dir/$(echo "{}" | tr / _).o"; '"$*"' -c "{}" -o "$o"'
}

archive() {  # LIBRARY OBJ_DIR
  rm -f "$1"
  $AR rcs "$1" "$2"/*.o
}

build_libsodium() {  # SRC DEST
  local src="$1" dest="$2"
  local flags="-O2 -DSODIUM_STATIC -DNATIVE_LITTLE_ENDIAN -DHAVE_WEAK_SYMBOLS=0 -D_WIN32_WINNT=0x0601"
  flags+=" -I$src/src/libsodium/include -I$src/src/libsodium/include/sodium -I$src/builds/msvc"
  (cd "$src" && find src/libsodium -name '*.c' | sort | compile_all "$src/obj" "$CC $flags -w")
  mkdir -p "$dest/lib" "$dest/include"
  archive "$dest/lib/libsodium.a" "$src/obj"
  cp -r "$src/src/libsodium/include/sodium" "$src/src/libsodium/include/sodium.h" "$dest/include/"
  cp "$src/builds/msvc/version.h" "$dest/include/sodium/version.h"
}

build_brotli() {
  local src="$1" dest="$2"
  (cd "$src" && ls c/common/*.c c/dec/*.c | compile_all "$src/obj-dec" "$CC -O2 -Ic/include -w")
  (cd "$src" && ls c/enc/*.c | compile_all "$src/obj-enc" "$CC -O2 -Ic/include -w")
  mkdir -p "$dest/lib" "$dest/include"
  archive "$dest/lib/libbrotlidec.a" "$src/obj-dec"
  archive "$dest/lib/libbrotlienc.a" "$src/obj-enc"
  cp -r "$src/c/include/brotli" "$dest/include/"
}

# Part of ICU's common library, with the stub data: the host needs case mapping (root locale) and UTF-8 and
# white-space handling, which work from the code's built-in tables. These are the files those calls need (as a
# static link against Debian's own libicuuc.a shows), which saves three quarters of the build.
ICU_FILES="appendable bytesinkutil bytestream bytestrie charstr cmemory cstring edits localebuilder locid
  loclikely locmap patternprops propname putil resource stringpiece uarrsort ucase uchar ucln_cmn ucmndata
  ucol_swp udata udatamem udataswp uenum uhash uinvchar uloc uloc_keytype uloc_tag umapfile umath umutex unistr
  unistr_case unistr_case_locale uobject uresbund uresdata uscript_props ustrcase ustrcase_locale ustrenum
  ustring ustrtrns utf_impl util utrace utrie2 utrie_swap uvector wintz"
build_icu() {
  local src="$1/source" dest="$2"
  local flags="-O2 -std=c++17 -DU_COMMON_IMPLEMENTATION -DU_STATIC_IMPLEMENTATION -DU_ATTRIBUTE_DEPRECATED="
  (cd "$src" && { for f in $ICU_FILES; do echo "common/$f.cpp"; done; echo stubdata/stubdata.cpp; } |
    compile_all "$src/obj" "$CXX $flags -Icommon -w")
  mkdir -p "$dest/lib" "$dest/include"
  archive "$dest/lib/libicuuc.a" "$src/obj"
  cp -r "$src/common/unicode" "$dest/include/"
}

mkdir -p "$deps" "$work"
cache_ok=1
mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache_ok=0
while read -r name version sha256; do
  [ -n "$name" ] || continue
  key="$name-$version-${sha256:0:12}-$recipe"
  dest="$deps/$name"
  if [ -f "$dest/.key" ] && [ "$(cat "$dest/.key")" = "$key" ]; then continue; fi
  rm -rf "$dest"
  if [ "$cache_ok" = 1 ] && [ -f "$cache/$key.tar" ]; then
    echo "third-party: $name $version from the cache"
    mkdir -p "$dest" && tar -xf "$cache/$key.tar" -C "$dest"
  else
    echo "third-party: building $name $version"
    src="$work/$name"
    "$here/sources.sh" "$work" "$name" "$version" "$sha256" "$src"
    "build_$name" "$src" "$dest"
    rm -rf "$src"
    if [ "$cache_ok" = 1 ]; then
      tar -cf "$cache/$key.tar.part" -C "$dest" . && mv "$cache/$key.tar.part" "$cache/$key.tar"
    fi
  fi
  echo "$key" >"$dest/.key"
done <<<"$PINS"
