#!/usr/bin/env bash
# Builds the Windows packages in build/windows (the windows preset must be built): the zip
# tolvik-builder-VERSION-windows-x86_64.zip and the NSIS installer tolvik-builder-VERSION-windows-
# x86_64.exe, then checks what the zip holds and, with --install, tries the installer as a user
# would, under Wine on a private X display: a silent install into Program Files, the Start-menu
# entry started (its window must appear), and the uninstaller, which must leave nothing behind.
#   WINDOWS_BUILD_DIR  build folder (default build/windows)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$repo/build/windows}
install=false
[ "${1:-}" = "--install" ] && install=true

# A screenshot of the started window is taken with ImageMagick's import.
"$repo/scripts/install-deps.sh" --for windows-package ${TOLVIK_SCREENSHOT:+imagemagick}
rm -f "$build"/tolvik-builder-*-windows-x86_64.zip "$build"/tolvik-builder-*-windows-x86_64.exe
(cd "$build" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
zip=$(ls "$build"/tolvik-builder-*-windows-x86_64.zip)
installer=$(ls "$build"/tolvik-builder-*-windows-x86_64.exe)
echo "=== built $zip and $installer"

echo "=== what the zip holds"
# Listed once: grep -q leaving a pipe early would fail the lister with SIGPIPE under pipefail.
listing=$(unzip -Z1 "$zip" | sort)
printf '%s\n' "$listing"
top=$(basename "$zip" .zip)
for file in tolvik-builder.exe tolvik-cli.exe README.md LICENSE; do
  grep -qx "$top/$file" <<<"$listing" || { echo "the zip has no $top/$file" >&2; exit 1; }
done
# Static executables: nothing beside them but the system's own DLLs.
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvik-windows-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
for exe in tolvik-builder.exe tolvik-cli.exe; do
  foreign=$(x86_64-w64-mingw32-objdump -p "$work/$top/$exe" | sed -n 's/^\s*DLL Name: //p' |
            grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|advapi32|msvcrt|ucrtbase|api-ms-win-.*|shlwapi|uxtheme|oleaut32|ws2_32|bcrypt|imm32|version)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$exe needs DLLs that do not come with Windows: $foreign" >&2
    exit 1
  fi
done

if $install; then
  "$repo/scripts/wine-display.sh" bash "$repo/scripts/try-windows-installer.sh" "$installer"
fi
