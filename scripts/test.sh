#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# TOLVIK_PRESET picks the build: default, ci (warnings are errors) or asan (sanitizers).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
preset=${TOLVIK_PRESET:-}
if [ -z "$preset" ]; then
  if [ "${CI:-}" = "true" ]; then preset=ci; else preset=default; fi
fi
"$repo/scripts/install-deps.sh" --for tests
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$repo"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
