#!/usr/bin/env bash
# Prints the objects declared in objects.txt, one a line, in its order:
#   scripts/objects.sh [--targets] [--ordered] [FORMAT]
# their classes (with --targets: their CMake targets, the class without "~"),
# of every object, or of those delivered as FORMAT (pd, windows, macos); with
# --ordered, only those ordered in FORMAT (marked "*" in objects.txt).
# The build reads the same file (cmake/objects.cmake); a test checks that the
# two readers agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=0
if [ "${1:-}" = --targets ]; then
  targets=1
  shift
fi
ordered=0
if [ "${1:-}" = --ordered ]; then
  ordered=1
  shift
fi
format=${1:-}
case "$format" in
  "" | pd | windows | macos) ;;
  *) echo "objects.sh: unknown format \"$format\" (pd, windows or macos)" >&2; exit 2 ;;
esac
awk -v format="$format" -v targets=$targets -v ordered=$ordered '
  function show(class) { if (targets) gsub(/~/, "", class); print class }
  { sub(/#.*/, "") }
  NF == 0 { next }
  NF != 5 { printf "objects.txt:%d: expected 5 fields, found %d\n", NR, NF > "/dev/stderr"; bad = 1; exit }
  format == "" { show($1); next }
  { n = split($4, f, ","); for (i = 1; i <= n; i++) if (f[i] == format "*" || (!ordered && f[i] == format)) show($1) }
  END { exit bad }
' "$root/objects.txt"
