#!/usr/bin/env bash
# The builder in the browser: installs what is missing (emscripten, node and npm, Chromium), builds
# zlib for WebAssembly from Debian's own source package, builds the toolkit-free core with
# emscripten (the `wasm` preset), and the page into build/web/site/ and build/web/tolvik-builder.html.
#
#   scripts/web.sh                 build
#   scripts/web.sh --test          build, then run the core's tests under node and the page's in Chromium
#   scripts/web.sh --serve [PORT]  build, then serve build/web/site on 127.0.0.1 (default port 8080)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
mode=build
port=8080
case "${1:-}" in
  "") ;;
  --test) mode=test ;;
  --serve) mode=serve; port=${2:-8080} ;;
  *) echo "usage: scripts/web.sh [--test | --serve [PORT]]" >&2; exit 2 ;;
esac
jobs=${TOLVIK_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}

# Packages (install-deps.sh's group "web"). Node comes from Debian unless a node of 18 or later is there already (machines of this
# kind may carry another vendor's node 20 with its own npm, which Debian's npm package conflicts
# with); npm likewise only when there is none.
extra=()
node_major=$( (node --version 2>/dev/null || echo v0) | sed -E 's/^v([0-9]+).*/\1/')
if [ "$node_major" -lt 18 ]; then extra+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then extra+=(npm); fi
"$repo/scripts/install-deps.sh" --for web "${extra[@]}"

# em++ looks for Debian's acorn module there.
export NODE_PATH=/usr/share/nodejs

deps=$repo/build/wasm-deps
zlib_prefix=$deps/zlib

# zlib for WebAssembly from Debian's zlib source package (emscripten's own port would be
# downloaded). The machine need not have deb-src lines: a private apt configuration has them, for
# the archives apt uses already, and leaves the system's configuration and lists as they were.
# The release's own suite only (not -updates or -security): the same sources on every machine.
build_zlib() {
  if [ -f "$zlib_prefix/lib/libz.a" ] && [ -f "$zlib_prefix/include/zlib.h" ]; then
    return
  fi
  local work=$deps/zlib-source
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d"
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
    sort -u | awk '$2 !~ /-/ { print "deb-src " $1 " " $2 " " $3 }' > "$work/apt/sources.list"
  if [ ! -s "$work/apt/sources.list" ]; then
    echo "deb-src http://deb.debian.org/debian bookworm main" > "$work/apt/sources.list"
  fi
  local apt=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
             -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
  if [ "$(id -u)" -eq 0 ]; then apt+=(-o APT::Sandbox::User=root); fi
  echo "Fetching Debian's zlib source package"
  apt-get "${apt[@]}" -qq update
  (cd "$work" && apt-get "${apt[@]}" -qq source --download-only zlib)
  # apt has checked the files against the archive's signed index.
  (cd "$work" && dpkg-source -x --no-check ./zlib_*.dsc src >/dev/null)
  echo "Building zlib for WebAssembly"
  (cd "$work/src" && emconfigure ./configure --static >/dev/null && emmake make -j"$jobs" libz.a >/dev/null)
  mkdir -p "$zlib_prefix/lib" "$zlib_prefix/include"
  cp "$work/src/libz.a" "$zlib_prefix/lib/"
  cp "$work/src/zlib.h" "$work/src/zconf.h" "$zlib_prefix/include/"
}

build_zlib
cd "$repo"
cmake --preset wasm >/dev/null
cmake --build --preset wasm --parallel "$jobs"
# The two ways the page ships.
rm -rf build/web/site
mkdir -p build/web
cp -r build/wasm/web/site build/web/site
cp build/wasm/web/tolvik-builder.html build/web/tolvik-builder.html
echo "The page: build/web/site/ (serve it as it is) and build/web/tolvik-builder.html (one file)"

# The native tolvik-cli that the page's images are held against: the toolkit-free parts only.
native_cli() {
  cmake -S "$repo" -B build/web-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVIK_BUILD_GUI=OFF \
        -DTOLVIK_BUILD_TESTS=OFF -DTOLVIK_BUILD_BENCH=OFF >/dev/null
  cmake --build build/web-native --parallel "$jobs" --target tolvik-cli >/dev/null
  echo "$repo/build/web-native/cli/tolvik-cli"
}

# The page's tests: playwright-core from npm as the lock file pins it, driving the system's
# Chromium (no browser is downloaded).
page_tests() {
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  TOLVIK_SITE="$repo/build/web/site" TOLVIK_SINGLE_FILE="$repo/build/web/tolvik-builder.html" \
    TOLVIK_CLI="$(native_cli)" node --test tests/web/page.test.js
}

case "$mode" in
  test)
    ctest --preset wasm --parallel "$jobs"
    page_tests
    ;;
  serve)
    echo "Serving build/web/site at http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$repo/build/web/site" "$port"
    ;;
esac
