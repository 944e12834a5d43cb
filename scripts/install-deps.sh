#!/usr/bin/env bash
# Installs the Debian packages the build needs that are not installed yet.
# Usage: scripts/install-deps.sh [extra package...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev
          qt6-base-dev qt6-svg-dev librsvg2-bin
          g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
          xvfb x11-utils openbox icoutils "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
