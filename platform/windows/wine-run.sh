#!/usr/bin/env bash
# Runs a Windows program under wine, quietly and without a display, in a
# prefix of its own inside the build folder (made on first use). The build
# folder is found from MX_WINEPREFIX or, failing that, from the program's path.
set -euo pipefail
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  echo "wine-run.sh: wine64 is not installed (apt-get install --no-install-recommends wine64)" >&2
  exit 127
fi
if [ -z "${MX_WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(dirname "$1")" && pwd)
  MX_WINEPREFIX=$dir/wineprefix
fi
export WINEPREFIX=$MX_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)
# The first program makes the prefix; others started at the same time wait
# until it is made and its wine server has finished (a program that meets a
# server on its way out fails).
# A marker beside the prefix says it is complete (wine rewrites the files
# inside it while programs run, so their presence proves nothing).
if [ ! -f "$WINEPREFIX.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '
    [ -f "$WINEPREFIX.made" ] && exit 0
    "$0" wineboot -i >/dev/null 2>&1 || exit 1
    [ -n "$1" ] && "$1" -w
    touch "$WINEPREFIX.made"' "$wine" "$server"
fi
exec "$wine" "$@"
