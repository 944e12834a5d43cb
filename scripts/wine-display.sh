#!/usr/bin/env bash
# Runs a command with Wine on a private X display: Xvfb, openbox as window manager (the window tests
# need focus and activation as on a desktop), a Wine prefix booted once and Wine's own messages off.
# Usage: scripts/wine-display.sh command [argument...]
# WINEPREFIX defaults to build/wine-prefix under the repository; TOLVIK_SCREEN sets the screen size.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/wine-env.sh"
screen=${TOLVIK_SCREEN:-1280x800x24}

pids=()
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvik-display.XXXXXX")
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a display nobody uses and writes its number once it takes connections. It also
# sees the displays of servers whose socket files are out of sight (another /tmp, a chroot):
# their abstract sockets are shared.
# The file is there before the background job opens it, so the first look cannot miss it.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  display=$(cat "$work/display")
  [ -n "$display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "wine-display: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
pids+=($!)

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
# Debian's Wine does not load its own fonts from where it installs them, so the dialog font
# ("MS Shell Dlg 2", Tahoma on every Windows) would fall back to a wider one. In the prefix's font
# folder Wine finds them. They come with fonts-wine; libwine leaves the folder empty.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -e "$fonts/sserife.fon" ]; then
  wine_fonts=(/usr/share/wine/fonts/*)
  if [ -e "${wine_fonts[0]}" ]; then
    mkdir -p "$fonts"
    cp "${wine_fonts[@]}" "$fonts/"
  else
    echo "wine-display: /usr/share/wine/fonts is empty (Debian's fonts-wine fills it);" \
         "the dialogs get another font" >&2
  fi
fi
# A Japanese font where Windows links one to its dialog font ("MS UI Gothic"), as on a system
# that has one: names in Japanese then show as they would there, or as boxes where the program's
# font takes no link.
if ! grep -q '"MS UI Gothic"="IPAGothic"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAGothic /f \
    >/dev/null 2>&1 || true
  wineserver -w
fi
"$@"
