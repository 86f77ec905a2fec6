#!/usr/bin/env bash
# Builds the request fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs it
# for a bounded time over the corpus kept in bench/service/fuzz/corpus. New inputs it finds go to a scratch
# folder (printed), not into the repository; a crash leaves its input there too and the script fails.
# Usage: bench/service/fuzz.sh [SECONDS]   (default 60; ZK_FUZZ_JOBS sets parallel compile jobs, default 2)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
jobs="${ZK_FUZZ_JOBS:-2}"
command -v clang++ >/dev/null || { echo "clang++ is missing (scripts/bootstrap installs it)" >&2; exit 1; }
out="${ZK_FUZZ_BUILD:-/tmp/zk-fuzz-build}"
mkdir -p "$out/obj"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -I"$root"
       $(pkg-config --cflags libmicrohttpd libpq libsodium sqlite3))
sources=()
while IFS= read -r f; do sources+=("$f"); done < <(
  find "$root/service" "$root/common" -name '*.cpp' -not -path '*/tests/*' -not -name main.cpp | sort)
# Compile what changed, $jobs at a time.
objects=()
for src in "${sources[@]}" "$root/bench/service/fuzz/request_fuzzer.cpp"; do
  obj="$out/obj/$(echo "${src#$root/}" | tr / _).o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/service" -name '*.h' -newer "$obj" -print -quit)" ]; then
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    clang++ "${flags[@]}" -c "$src" -o "$obj" &
  fi
done
wait
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/request_fuzzer" \
  $(pkg-config --libs libmicrohttpd libpq libsodium sqlite3) -lpthread
found="$(mktemp -d /tmp/zk-fuzz-found.XXXXXX)"
echo "fuzz: running ${seconds}s; new inputs and any crash go to $found"
cd "$found"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/request_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$found/" "$found" "$root/bench/service/fuzz/corpus"
