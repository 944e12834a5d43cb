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

# The program's window: its id once it shows, within 20 seconds.
wait_for_window() {
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Tolvik$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  printf '%s' "$window"
}

# Closed from the keyboard, as a user closes a window: Alt+F4 to the active window. The window
# manager may still be placing a new window, so the activation is tried again. When the key went
# elsewhere, the close request (WM_CLOSE, as the caption's button sends it) reaches the window
# through taskkill without /f.
close_window() {
  local window=$1
  for _ in $(seq 20); do
    xdotool windowactivate --sync "$window" 2>/dev/null && break
    sleep 0.3
  done
  xdotool key alt+F4
  for _ in $(seq 25); do
    xdotool search --name '^Tolvik$' >/dev/null 2>&1 || break
    sleep 0.2
  done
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
}

# What an earlier run that stopped half way left installed goes first.
if [ -f "$program/Uninstall.exe" ]; then
  wine "$program/Uninstall.exe" /S
  for _ in $(seq 150); do [ -e "$program" ] || break; sleep 0.2; done
fi

echo "=== while the program runs (from the zip), the installer gives up and installs nothing"
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tolvik-zip.XXXXXX")
unzip -q "${installer%.exe}.zip" -d "$unpacked"
(cd "$unpacked"/tolvik-builder-*/ && exec wine tolvik-builder.exe) &
portable=$!
window=$(wait_for_window)
[ -n "$window" ] || { echo "the unpacked program's window did not show" >&2; exit 1; }
if wine "$installer" /S; then
  echo "installing while the program ran reported success" >&2
  exit 1
fi
[ ! -e "$program/tolvik-builder.exe" ] || { echo "installed while the program ran" >&2; exit 1; }
close_window "$window"
wait "$portable" || true
rm -rf "$unpacked"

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
window=$(wait_for_window)
[ -n "$window" ] || { echo "the program's window did not show" >&2; kill "$starter" 2>/dev/null; exit 1; }
echo "window $window: $(xdotool getwindowname "$window")"
if [ -n "${TOLVIK_SCREENSHOT:-}" ]; then
  sleep 1
  import -window root "$TOLVIK_SCREENSHOT"
fi
# Its files live in the user's own Documents, made on the first start.
documents=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%\Documents' | tr -d '\r')")
[ -d "$documents/Tolvik Builder" ] || { echo "no Tolvik Builder folder in $documents" >&2; exit 1; }

echo "=== while it runs, the uninstaller gives up and leaves it as it is"
# A silent uninstaller goes on from a copy of itself; give it time to remove what it would.
wine "$program/Uninstall.exe" /S || true
sleep 4
for file in tolvik-builder.exe Uninstall.exe; do
  [ -f "$program/$file" ] || { echo "uninstalling while the program ran removed $file" >&2; exit 1; }
done
close_window "$window"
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
if wine reg query 'HKLM\Software\Tolvik Builder maintainers' >/dev/null 2>&1; then
  echo "an empty vendor key is left in the registry" >&2
  exit 1
fi
echo "installed, started from the Start menu and uninstalled"
