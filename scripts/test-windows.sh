#!/usr/bin/env bash
# The Windows build: cross-compiles the core, tolvik-cli.exe, tolvik-builder.exe and the tests with
# mingw-w64 and runs the tests under Wine, the window's on a private X display
# (scripts/wine-display.sh: Xvfb and a window manager). The Wine prefix lives in the build folder
# (WINEPREFIX overrides it) and is made once.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh" --for windows
source "$repo/scripts/wine-env.sh"
cd "$repo"
cmake --preset windows
cmake --build --preset windows
"$repo/scripts/wine-display.sh" ctest --preset windows
