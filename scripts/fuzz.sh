#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with ASan and UBSan) and runs each one for
# FUZZ_SECONDS seconds (default 60) on a copy of its seed corpus in fuzz/corpus/<target>/.
# Fails when any target crashes, reports a sanitizer error or a leak, or times out on an input.
# The inputs that failed are kept in <build>/fuzz-artifacts/<target>/.
#   FUZZ_SECONDS    seconds per target (default 60)
#   FUZZ_TARGETS    space-separated subset of targets to run (default: all)
#   FUZZ_BUILD_DIR  build folder (default build/fuzz)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-$repo/build/fuzz}

"$repo/scripts/install-deps.sh" --for fuzz

cmake --preset fuzz -S "$repo" -B "$build"
cmake --build "$build" --target tolvik_fuzzers

targets=${FUZZ_TARGETS:-$(cat "$build/fuzz/targets.txt")}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvik-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# All targets run at once; each has its own corpus copy, log and artifact folder.
declare -A pids
for target in $targets; do
  corpus="$work/corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$repo/fuzz/corpus/$target" ]; then
    cp -R "$repo/fuzz/corpus/$target/." "$corpus/"
  fi
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=()
for target in $targets; do
  status=0
  wait "${pids[$target]}" || status=$?
  log="$work/$target.log"
  # A report that did not stop the run still fails it.
  if [ "$status" -ne 0 ] || grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' "$log"; then
    failed+=("$target")
    echo "=== $target FAILED (exit $status); its last lines:"
    tail -n 60 "$log"
    echo "=== inputs kept in $build/fuzz-artifacts/$target/"
  else
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
    echo "=== $target passed: $runs inputs in ${seconds}s"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing passed: $targets" | tr '\n' ' '
echo
