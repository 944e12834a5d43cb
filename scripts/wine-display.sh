#!/usr/bin/env bash
# Runs a command with Wine on a private X display: Xvfb, openbox as window manager (the window tests
# need focus and activation as on a desktop), a Wine prefix booted once and Wine's own messages off.
# Usage: scripts/wine-display.sh command [argument...]
# WINEPREFIX defaults to build/wine-prefix under the repository; TOLVIK_SCREEN sets the screen size.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$repo/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
screen=${TOLVIK_SCREEN:-1280x800x24}

# A display number nobody uses yet; Xvfb itself refuses one that is taken.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "wine-display: no free X display" >&2; exit 1; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
openbox >/dev/null 2>&1 &
pids+=($!)

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
# Debian's Wine does not load its own fonts from where it installs them, so the dialog font
# ("MS Sans Serif", which every Windows has) would fall back to a wider one. In the prefix's font
# folder Wine finds them.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ ! -e "$fonts/sserife.fon" ]; then
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/* "$fonts/"
fi
"$@"
