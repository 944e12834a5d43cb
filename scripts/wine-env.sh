# Sourced by the Wine scripts, after they set $repo: the prefix in the build folder (WINEPREFIX
# overrides it), Wine's own messages off, and no menu integration, so that the installer's
# Start-menu entry and the prefix's file types leave no .desktop or MIME files in the user's home.
# DLL overrides the caller set are kept.
export WINEPREFIX=${WINEPREFIX:-$repo/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
case ";$WINEDLLOVERRIDES;" in
  *";winemenubuilder.exe=d;"*) ;;
  *) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac
