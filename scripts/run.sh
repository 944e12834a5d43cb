#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tolvik Builder in the current directory
# (where it keeps Tolvik.ini and quorvane.dat and looks for Tolvik.bin).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh" --for window
cmake --preset default -S "$repo" >/dev/null
cmake --build "$repo/build/default" --target tolvik-builder
exec "$repo/build/default/app/tolvik-builder" "$@"
