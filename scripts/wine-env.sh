# Sourced by the Wine scripts, after they set $repo: the prefix in the build folder (WINEPREFIX
# overrides it), Wine's own messages off, a UTF-8 locale, and no menu integration, so that the
# installer's Start-menu entry and the prefix's file types leave no .desktop or MIME files in the
# user's home. DLL overrides the caller set are kept.
export WINEPREFIX=${WINEPREFIX:-$repo/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# Wine turns file names and the command line into UTF-16 from the locale's encoding: without a
# UTF-8 locale (a bare machine sets none) names in Japanese or with accents cannot be made.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
case ";$WINEDLLOVERRIDES;" in
  *";winemenubuilder.exe=d;"*) ;;
  *) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac
