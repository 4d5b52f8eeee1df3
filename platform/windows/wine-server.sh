#!/usr/bin/env bash
# One wine server for a run of many Windows programs in one prefix (a test
# suite): a program that starts while the server of the one before is
# shutting down fails to connect, and wine's helper processes, started by
# the first program on a server, would hold that program's output open.
#   wine-server.sh start PREFIX   makes the prefix (wine-run.sh), then starts
#                                 a server that stays and wine's helpers on
#                                 it, with no program's output to hold
#   wine-server.sh stop PREFIX    ends that server and its helpers
set -euo pipefail
action=$1
export MX_WINEPREFIX=$2 WINEPREFIX=$2
here=$(cd "$(dirname "$0")" && pwd)
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
case $action in
  start)
    "$here/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1
    "$server" -w
    "$server" -p </dev/null >/dev/null 2>&1
    "$here/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1 ;;
  stop) "$server" -k 2>/dev/null || true ;;
  *) echo "usage: wine-server.sh start|stop PREFIX" >&2; exit 2 ;;
esac
