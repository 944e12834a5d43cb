#!/usr/bin/env bash
# Runs the toolkit-free test programs (the catalogue, the image writer, the settings file and the
# CLI: everything that reads or writes the program's files) under Valgrind's memcheck, which also
# catches reads of uninitialised memory that AddressSanitizer does not look for.
# The window tests are left to the sanitizer build: under memcheck, the toolkit's generated
# rendering code reports hundreds of uninitialised reads none of which pass through our code.
# Usage: scripts/valgrind.sh [BUILD_DIR]   (default: the folder scripts/test.sh built)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  build=$1
elif [ "${CI:-}" = "true" ]; then
  build=$repo/build/ci
else
  build=$repo/build/default
fi
"$repo/scripts/install-deps.sh" --for memcheck

programs=(tests/catalogue/tolvik_catalogue_tests tests/image/tolvik_image_tests
          tests/framework/tolvik_framework_tests tests/cli/tolvik_cli_tests)
cmake --build "$build" --target "${programs[@]##*/}"

failed=()
for program in "${programs[@]}"; do
  echo "=== memcheck: $program"
  if ! valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
         "$build/$program" --gtest_brief=1; then
    failed+=("$program")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "memcheck failed: ${failed[*]}"
  exit 1
fi
echo "memcheck: ${#programs[@]} test programs clean"
