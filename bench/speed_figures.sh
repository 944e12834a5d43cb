#!/usr/bin/env bash
# Runs every speed and memory figure beside its anchor, each pair in one program and one run,
# and prints the medians. Usage: bench/speed_figures.sh [BUILD_DIR] (default build/default).
# The files the benchmarks read and write go to /dev/shm where there is one (TMPDIR for the
# database's; the others pick tmpfs themselves), so the figures are the program's own work and
# not the disk's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
cmake --build "$build" --target tolvik_catalogue_bench tolvik_cli_bench tolvik_zip_bench tolvik_extract_bench tolvik_window_bench
export TMPDIR=${TMPDIR:-/dev/shm}
export QT_QPA_PLATFORM=offscreen
median=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
run() {
  local program=$1 filter=$2
  shift 2
  echo "=== $program $filter"
  "$build/bench/$program" --benchmark_filter="$filter" "$@" 2>/dev/null | grep -E '^BM_' | grep -v -E '_(mean|stddev|cv)' || true
}
run tolvik_catalogue_bench 'Crc32' "${median[@]}"
run tolvik_cli_bench '.' "${median[@]}"
run tolvik_extract_bench '.' "${median[@]}"
run tolvik_catalogue_bench 'BM_LoadDatabase$|BM_SaveDatabase' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
run tolvik_catalogue_bench 'PeakMemory'
run tolvik_catalogue_bench 'BM_MergedSave/' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
run tolvik_zip_bench '.' "${median[@]}"
run tolvik_window_bench 'Start|CliInfo10000|Save10000' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
