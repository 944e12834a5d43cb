#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet for what the caller is about to do.
# Usage: scripts/install-deps.sh [--for GROUP[,GROUP...]]... [extra package...]
# Without --for it installs the tests' group. Each script asks for the groups it needs, so that
# starting the window does not bring in Wine and mingw-w64, nor the tests the package checkers.
set -euo pipefail

# A group lists packages and, as @name, the groups it takes in whole.
declare -A groups=(
  # CMake's default preset: the core, tolvik-cli, and the tests and benchmarks it configures.
  # unicode-data: CaseFolding.txt, from which the build generates its case folding table.
  [build]="cmake ninja-build g++ zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev libbenchmark-dev
           unicode-data"
  # scripts/run.sh: the Linux window on Qt 6 (its icons are drawn from SVG at build time).
  [window]="@build qt6-base-dev qt6-svg-dev librsvg2-bin"
  # scripts/test.sh, every preset: the window's tests run on Qt's offscreen platform, and its
  # text-fit tests once more under adwaita-qt6's dark style, whose frames and margins are larger.
  [tests]="@window adwaita-qt6"
  # scripts/package.sh: the .deb and .tar.gz and their checkers.
  [package]="@window dpkg-dev file desktop-file-utils appstream lintian"
  # scripts/fuzz.sh: clang and its libFuzzer runtime.
  [fuzz]="cmake ninja-build zlib1g-dev libdeflate-dev clang libclang-rt-14-dev unicode-data"
  # scripts/valgrind.sh, in a build folder scripts/test.sh made.
  [memcheck]="@build valgrind"
  # scripts/test-windows.sh and compare-windows.sh: the mingw-w64 cross build (GoogleTest from
  # its sources), Wine with its own fonts (only recommended by libwine) and a Japanese one, and a
  # private X display with a window manager for the window's tests.
  [windows]="cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest unicode-data
             librsvg2-bin icoutils wine wine64 fonts-wine fonts-ipafont-gothic xvfb openbox"
  # scripts/package-windows.sh: the zip and the NSIS installer, tried under Wine.
  [windows-package]="@windows nsis unzip xdotool"
  # scripts/web.sh: emscripten (its cross build takes GoogleTest from its sources), zlib's source
  # package unpacked, Chromium for the page's tests, and the native tolvik-cli they compare with.
  # node and npm are added by web.sh only where none is there.
  [web]="@build emscripten googletest dpkg-dev bzip2 xz-utils python3 chromium"
)

wanted=()
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --for) [ $# -ge 2 ] || { echo "install-deps: --for needs a group" >&2; exit 2; }
           IFS=, read -ra names <<<"$2"; wanted+=("${names[@]}"); shift 2 ;;
    --for=*) IFS=, read -ra names <<<"${1#--for=}"; wanted+=("${names[@]}"); shift ;;
    --list) for g in $(printf '%s\n' "${!groups[@]}" | sort); do echo "$g:" ${groups[$g]}; done
            exit 0 ;;
    -*) echo "install-deps: unknown option $1 (--for GROUP, --list)" >&2; exit 2 ;;
    *) extra+=("$1"); shift ;;
  esac
done
[ ${#wanted[@]} -eq 0 ] && wanted=(tests)

packages=()
declare -A seen=()
add_group() { # name
  [ -n "${groups[$1]+set}" ] || { echo "install-deps: no group '$1' (--list shows them)" >&2; exit 2; }
  [ -n "${seen[@$1]+set}" ] && return
  seen[@$1]=1
  local item
  for item in ${groups[$1]}; do
    if [ "${item#@}" != "$item" ]; then add_group "${item#@}"; else packages+=("$item"); fi
  done
}
for g in "${wanted[@]}"; do add_group "$g"; done
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  [ -n "${seen[$p]+set}" ] && continue
  seen[$p]=1
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
