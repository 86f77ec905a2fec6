#!/usr/bin/env bash
# Fetches the WebView2 SDK (headers and loader) from NuGet through `dotnet restore` and checks the package
# against its pinned checksum.
#   scripts/windows/webview2-sdk.sh BUILD_DIR
# Leaves BUILD_DIR/webview2/include and BUILD_DIR/webview2/x64/WebView2Loader.dll.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)/webview2"
version=1.0.2903.40
sha512=pDLSrpyma3xyOGXlw3Aowy7XceBdeJbukZzKLVdPCFvyfnn8PrCLylMn6c456ja0TcOOal8IdQCVONDRU2OGkw==
cache="${ZK_WINDOWS_CACHE:-/var/cache/zaykora-windows}/nuget"

if [ -f "$out/.version" ] && [ "$(cat "$out/.version")" = "$version" ]; then exit 0; fi
packages="$out/packages"
mkdir -p "$out/project"
# The version comes from here, not from the project file, so the pin lives in one place.
sed "s/Version=\"[^\"]*\"/Version=\"$version\"/" "$here/webview2/webview2-sdk.csproj" >"$out/project/webview2-sdk.csproj"
# A package kept from an earlier build on this machine is taken from there; NuGet otherwise.
sources=()
if [ -d "$cache" ]; then sources=(--source "$cache"); fi
if ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
  dotnet restore "$out/project/webview2-sdk.csproj" --packages "$packages" "${sources[@]}" >"$out/restore.log" 2>&1; then
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
    dotnet restore "$out/project/webview2-sdk.csproj" --packages "$packages" >"$out/restore.log" 2>&1 ||
    { cat "$out/restore.log" >&2; exit 1; }
fi
package="$packages/microsoft.web.webview2/$version"
nupkg="$package/microsoft.web.webview2.$version.nupkg"
actual=$(openssl dgst -sha512 -binary "$nupkg" | base64 -w0)
if [ "$actual" != "$sha512" ]; then
  echo "webview2-sdk: $nupkg has sha512 $actual, pinned $sha512" >&2
  exit 1
fi
mkdir -p "$out/include" "$out/x64" "$cache"
cp "$package/build/native/include/WebView2.h" "$package/build/native/include/WebView2EnvironmentOptions.h" "$out/include/"
cp "$package/build/native/x64/WebView2Loader.dll" "$out/x64/"
cp "$nupkg" "$cache/" 2>/dev/null || true
echo "$version" >"$out/.version"
