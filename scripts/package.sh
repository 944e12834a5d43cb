#!/usr/bin/env bash
# Builds the Linux packages in build/package: tolvik-builder_VERSION_ARCH.deb and
# tolvik-builder-VERSION-linux-ARCH.tar.gz, with Debian's hardening flags, then checks the desktop
# entry (desktop-file-validate), the metainfo (appstreamcli, no network) and the .deb (lintian:
# errors fail, warnings are listed).
#   --install  then installs the .deb with apt-get, as a user would, and runs the installed
#              tolvik-cli: --version and a small build
#   PACKAGE_BUILD_DIR  build folder (default build/package)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$repo/build/package}
install=false
[ "${1:-}" = "--install" ] && install=true

"$repo/scripts/install-deps.sh" --for package

CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DTOLVIK_WERROR=OFF -DTOLVIK_BUILD_TESTS=OFF -DTOLVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/tolvik-builder*.deb "$build"/tolvik-builder*.tar.gz
(cd "$build" && cpack -G DEB >/dev/null && cpack -G TGZ >/dev/null)
deb=$(ls "$build"/tolvik-builder_*.deb)
echo "=== built $deb and $(ls "$build"/tolvik-builder-*.tar.gz)"
dpkg-deb --field "$deb" Package Version Section Depends

echo "=== desktop-file-validate"
desktop-file-validate "$repo/packaging/linux/org.tolvik.Builder.desktop"
echo "=== appstreamcli validate --no-net"
appstreamcli validate --no-net "$build/packaging/linux/org.tolvik.Builder.metainfo.xml"
echo "=== lintian"
lintian --fail-on error --info "$deb"

if $install; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "=== apt-get install ./${deb##*/}"
  (cd "$build" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
     "./${deb##*/}" >/dev/null)
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolvik-package.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  /usr/bin/tolvik-cli --version
  # Two small ROMs, one with a copier header; the installed tolvik-cli builds and walks an image.
  head -c 65536 /dev/zero | tr '\0' 'A' >"$work/one.smc"
  head -c $((65536 + 512)) /dev/zero | tr '\0' 'B' >"$work/two.smc"
  (cd "$work" && /usr/bin/tolvik-cli build --output games.gba one.smc two.smc &&
     /usr/bin/tolvik-cli inspect games.gba)
fi
