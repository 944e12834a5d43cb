#!/usr/bin/env bash
# The page's figures beside the native program's (bench/web_bench.mjs): adding 300 ROMs of 1 MiB in
# Chromium against tolvik-cli info on one core, the portable CRC-32 in WebAssembly against the same
# loop built natively, and the page module's gzip size. Builds what it needs first.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/web.sh"
"$repo/scripts/install-deps.sh" --for web util-linux
cmake -S "$repo" -B "$repo/build/web-native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVIK_BUILD_GUI=OFF \
      -DTOLVIK_BUILD_TESTS=OFF -DTOLVIK_BUILD_BENCH=ON >/dev/null
cmake --build "$repo/build/web-native" --parallel 6 --target tolvik-cli tolvik_crc_speed >/dev/null
(cd "$repo/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
TOLVIK_SITE="$repo/build/web/site" TOLVIK_CLI="$repo/build/web-native/cli/tolvik-cli" \
  TOLVIK_CRC_NATIVE="$repo/build/web-native/bench/tolvik_crc_speed" \
  TOLVIK_CRC_WASM="$repo/build/wasm/web/tolvik_crc_speed.js" node "$repo/bench/web_bench.mjs"
