#!/usr/bin/env bash
# The Windows terminal's tests under Wine (needs scripts/build-windows first, and the Linux build's
# wine_terminal_tests): the host's unit tests cross-compiled (host_tests.exe), then the terminal end to end
# against a private CUPS scheduler, the signed update and the installer (wine_terminal_tests).
# Ends with the line "windows: N passed, N failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
out="$root/build-windows"
logs="${ZK_TEST_LOGS:-$root/build/test-logs}"
mkdir -p "$logs"
jobs="${ZK_WINDOWS_JOBS:-2}"
passed=0
failed=0

# Counts a GoogleTest run from its log.
count_gtest() {
  local log="$1" status="$2" p f
  p=$(grep -E '^\[  PASSED  \] [0-9]+ test' "$log" | tail -1 | grep -oE '[0-9]+' | head -1)
  f=$(grep -E '^\[  FAILED  \] [0-9]+ test' "$log" | tail -1 | grep -oE '[0-9]+' | head -1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  # A run that died before its summary is one failure.
  if [ "$status" != 0 ] && [ -z "$f" ]; then failed=$((failed + 1)); fi
}

# The next version's installer, for the update test: the same sources with another version number.
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' "$out/cmake/generated/build_config.h")
next_version="${version%.*}.$((${version##*.} + 1))"
next="$out/next"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
if cmake -S . -B "$out/cmake-next" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DZK_WINDOWS_DEPS="$out/deps" -DZK_WEBVIEW2_INCLUDE="$out/webview2/include" -DZK_VERSION_OVERRIDE="$next_version" \
    -DZK_EMBED_CPP="$root/build/generated/embedded_files.cpp" -DZK_ICONS_CPP="$root/build/generated/embedded_icons.cpp" \
    -DZK_OUTPUT_DIR="$next" "${launcher[@]}" >/dev/null &&
  cmake --build "$out/cmake-next" -j"$jobs" --target zaykora >"$logs/windows-next-build.log" 2>&1 &&
  cp "$out/WebView2Loader.dll" "$next/" &&
  makensis -V2 -DVERSION="$next_version" -DSOURCE="$next" -DOUTFILE="$next/zaykora-setup-$next_version.exe" \
    host/platform/windows/installer.nsi >>"$logs/windows-next-build.log" 2>&1; then
  export ZK_WINDOWS_NEXT_INSTALLER="$next/zaykora-setup-$next_version.exe" ZK_WINDOWS_NEXT_VERSION="$next_version"
else
  echo "windows: the next version's installer could not be built (see $logs/windows-next-build.log)"
  failed=$((failed + 1))
fi

export WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64 HOME="$WINEPREFIX" USER=zaykora
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i >/dev/null 2>&1

echo "== Windows unit tests (host_tests.exe under Wine)"
# BuildSettingsNameThisPlatform expects the Linux target; the Windows one is checked by the update test.
(cd "$out" && wine ./host_tests.exe --gtest_filter=-UpdateAddress.BuildSettingsNameThisPlatform) 2>&1 | tee "$logs/windows-unit.log"
count_gtest "$logs/windows-unit.log" "${PIPESTATUS[0]}"

echo "== Windows terminal under Wine (wine_terminal_tests)"
"$root/build/wine_terminal_tests" 2>&1 | tee "$logs/windows-terminal.log"
count_gtest "$logs/windows-terminal.log" "${PIPESTATUS[0]}"
wineserver -k 2>/dev/null

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
