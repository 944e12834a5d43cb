#!/usr/bin/env bash
# Builds the same collection with the Linux and the Windows tolvik-cli and compares the images,
# the databases and the listings byte for byte: ROMs with and without copier headers, odd sizes,
# a patch, a database with LF and CR LF lines, names in Japanese and with accents. The Windows
# program runs under Wine. Needs a Linux build (build/ci or build/default, or $LINUX_CLI) and the
# windows preset's (or $WINDOWS_CLI).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
windows_cli=${WINDOWS_CLI:-$repo/build/windows/cli/tolvik-cli.exe}
linux_cli=${LINUX_CLI:-}
if [ -z "$linux_cli" ]; then
  for preset in ci default; do
    if [ -x "$repo/build/$preset/cli/tolvik-cli" ]; then
      linux_cli=$repo/build/$preset/cli/tolvik-cli
      break
    fi
  done
fi
if [ ! -x "$linux_cli" ] || [ ! -f "$windows_cli" ]; then
  echo "compare-windows: build the Linux tolvik-cli and the windows preset first" >&2
  exit 1
fi
"$repo/scripts/install-deps.sh" --for windows
source "$repo/scripts/wine-env.sh"
unset DISPLAY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=$work/ロム集
mkdir -p "$inputs"
# Bytes that depend on a seed only, so a failure can be reproduced.
bytes() { # count seed
  { seq -f "$2:%g;" 1 1000000 || true; } | head -c "$1"
}
roms=("ゼルダ_伝説.smc" "Copier Header.smc" "odd size.sfc" "Pokémon données.smc" "tiny.smc")
bytes 65536 1 >"$inputs/${roms[0]}"
{ head -c 512 /dev/zero; bytes 98304 2; } >"$inputs/${roms[1]}"
bytes 1001 3 >"$inputs/${roms[2]}"
bytes 70001 4 >"$inputs/${roms[3]}"
bytes 3 5 >"$inputs/${roms[4]}"

# The CRCs come from a first Linux build; the database is then made by hand from its lines: a
# patch on one game, LF ends on some lines and CR LF on the others.
(cd "$inputs" && "$linux_cli" build --output first.gba --database first.dat "${roms[@]}" >/dev/null)
sed -e '1s/\r$/|10=AB\r/' -e '2s/\r$//' -e '4s/\r$//' "$inputs/first.dat" >"$inputs/quorvane.dat"
rm "$inputs/first.gba" "$inputs/first.dat"
if cmp -s <(tr -d '\r' <"$inputs/quorvane.dat") "$inputs/quorvane.dat"; then
  echo "compare-windows: the database should mix CR LF and LF lines" >&2
  exit 1
fi

# Each side works in its own copy of the Japanese-named folder.
mkdir "$work/linux" "$work/windows"
cp -r "$inputs" "$work/linux/"
cp -r "$inputs" "$work/windows/"
run() { # side command...
  local side=$1
  shift
  if [ "$side" = linux ]; then
    (cd "$work/linux/ロム集" && "$linux_cli" "$@")
  else
    (cd "$work/windows/ロム集" && wine "$windows_cli" "$@")
  fi
}
failed=0
for side in linux windows; do
  # Twice: the second save replaces the first image and database.
  for pass in 1 2; do
    run "$side" build "${roms[@]}" >"$work/$side.build$pass.out" 2>"$work/$side.build$pass.err" ||
      { echo "compare-windows: $side build $pass failed:" >&2; cat "$work/$side.build$pass.err" >&2; failed=1; }
  done
  run "$side" inspect --json Tolvik.ds.gba >"$work/$side.inspect" 2>&1 || failed=1
  run "$side" info --json "${roms[@]}" >"$work/$side.info" 2>&1 || failed=1
done
for file in linux/ロム集/Tolvik.ds.gba linux/ロム集/quorvane.dat; do
  other=windows/${file#linux/}
  if cmp "$work/$file" "$work/$other"; then
    echo "same: ${file#linux/ロム集/} ($(stat -c %s "$work/$file") bytes)"
  else
    failed=1
  fi
done
for what in build1.out build2.out inspect info; do
  if diff -u "$work/linux.$what" "$work/windows.$what"; then
    echo "same: tolvik-cli output ($what)"
  else
    failed=1
  fi
done
if cmp -s "$work/linux/ロム集/quorvane.dat" "$inputs/quorvane.dat"; then
  echo "compare-windows: the database was not rewritten" >&2
  failed=1
fi
grep -q '"hasPatch": true' "$work/linux.info" ||
  { echo "compare-windows: the patch did not survive" >&2; failed=1; }
exit $failed
