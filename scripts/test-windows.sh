#!/usr/bin/env bash
# The Windows build: cross-compiles the core, tolvik-cli.exe and the toolkit-free tests with
# mingw-w64 and runs the tests under Wine, headless. The Wine prefix lives in the build folder
# (WINEPREFIX overrides it) and is made once.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$repo/build/wine-prefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
fi
cd "$repo"
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
