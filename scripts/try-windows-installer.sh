#!/usr/bin/env bash
# Run by scripts/package-windows.sh inside scripts/wine-display.sh: installs the given installer
# silently, starts the program from its Start-menu entry, checks that its window shows, closes it,
# and uninstalls. Fails on anything missing or left behind.
set -euo pipefail
installer=$1
drive_c="$WINEPREFIX/drive_c"
program="$drive_c/Program Files/Tolvik Builder"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tolvik Builder"
shortcut="$menu/Tolvik Builder.lnk"

echo "=== install"
wine "$installer" /S
for file in tolvik-builder.exe tolvik-cli.exe README.md LICENSE Uninstall.exe; do
  [ -f "$program/$file" ] || { echo "not installed: $program/$file" >&2; exit 1; }
done
[ -f "$shortcut" ] || { echo "no Start-menu entry: $shortcut" >&2; exit 1; }
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvik Builder' /v DisplayName |
  grep -q "Tolvik Builder" || { echo "not under Programs and Features" >&2; exit 1; }

echo "=== the Start-menu entry starts the program"
wine start /wait /unix "$shortcut" &
starter=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Tolvik$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the program's window did not show" >&2; kill "$starter" 2>/dev/null; exit 1; }
echo "window $window: $(xdotool getwindowname "$window")"
if [ -n "${TOLVIK_SCREENSHOT:-}" ]; then
  sleep 1
  import -window root "$TOLVIK_SCREENSHOT"
fi
# Closed from the keyboard, as a user closes a window: Alt+F4 to the active window. The window
# manager may still be placing a new window, so the activation is tried again.
for _ in $(seq 20); do
  xdotool windowactivate --sync "$window" 2>/dev/null && break
  sleep 0.3
done
xdotool key alt+F4
for _ in $(seq 25); do
  xdotool search --name '^Tolvik$' >/dev/null 2>&1 || break
  sleep 0.2
done
# When the key went elsewhere, the close request (WM_CLOSE, as the caption's button sends it)
# reaches the window through taskkill without /f.
if xdotool search --name '^Tolvik$' >/dev/null 2>&1; then
  wine taskkill /im tolvik-builder.exe >/dev/null 2>&1 || true
  for _ in $(seq 50); do
    xdotool search --name '^Tolvik$' >/dev/null 2>&1 || break
    sleep 0.2
  done
fi
if xdotool search --name '^Tolvik$' >/dev/null 2>&1; then
  echo "the program's window did not close" >&2
  exit 1
fi
wait "$starter" || true

echo "=== uninstall"
# The uninstaller goes on from a copy of itself in the temporary folder, so it can remove its own
# file; wait for it to finish.
wine "$program/Uninstall.exe" /S
for _ in $(seq 150); do
  [ -e "$program" ] || [ -e "$menu" ] || break
  sleep 0.2
done
wineserver -w
left=$( (ls -A "$program" 2>/dev/null; ls -A "$menu" 2>/dev/null) || true)
if [ -e "$program" ] || [ -e "$menu" ]; then
  echo "left behind after uninstalling: $left" >&2
  exit 1
fi
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvik Builder' >/dev/null 2>&1; then
  echo "still under Programs and Features" >&2
  exit 1
fi
echo "installed, started from the Start menu and uninstalled"
