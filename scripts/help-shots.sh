#!/usr/bin/env bash
# Renders every help patch of the Pd library in Pd's own GUI, under a virtual
# X server, to PNG pictures for the reference pages: NAME-help.png for the
# patch as it opens and NAME-reference.png for its [pd reference] subpatch.
# Installs Pd's GUI, Xvfb and the X picture tools when they are missing.
#   scripts/help-shots.sh [LIBRARY_DIR [OUT_DIR]]
# LIBRARY_DIR defaults to build/pd-lib/mx (scripts/pd.sh builds it), OUT_DIR
# to docs/reference/images.
set -euo pipefail
# One picture: opens PATCH in Pd, optionally sends MESSAGE to Pd once it has
# opened, waits for the window whose title starts with TITLE and writes it
# to PNG. Runs inside xvfb-run, so it has a display of its own.
if [ "${1:-}" = "--shoot" ]; then
  patch=$2 title=$3 png=$4 message=${5:-}
  args=(-noprefs -noaudio -nomidi -open "$patch")
  [ -n "$message" ] && args+=(-send "$message")
  pd "${args[@]}" >/dev/null 2>&1 &
  pd_pid=$!
  window=""
  for _ in $(seq 1 100); do
    window=$(xwininfo -root -tree | awk -v t="\"$title" '!w && index($0, t) {w = $1} END {print w}')
    [ -n "$window" ] && break
    sleep 0.2
  done
  sleep 2 # let the GUI finish drawing the boxes
  status=0
  if [ -n "$window" ]; then
    import -window "$window" "$png" || status=1
  else
    echo "no window titled \"$title\" appeared for $patch" >&2
    status=1
  fi
  kill "$pd_pid" 2>/dev/null || true
  wait "$pd_pid" 2>/dev/null || true
  exit $status
fi

root=$(cd "$(dirname "$0")/.." && pwd)
library=$(cd "${1:-${BUILD_DIR:-$root/build}/pd-lib/mx}" && pwd)
out=${2:-$root/docs/reference/images}
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$root/scripts/deps.sh" puredata-core puredata-gui xvfb xauth x11-utils imagemagick

shopt -s nullglob
patches=("$library"/*-help.pd)
[ ${#patches[@]} -gt 0 ] || { echo "no help patches in $library" >&2; exit 1; }
shoot() { timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" bash "$0" --shoot "$@"; }
for patch in "${patches[@]}"; do
  name=$(basename "$patch" .pd)
  base=${name%-help}
  base=${base%\~}
  shoot "$patch" "$name.pd" "$out/$base-help.png"
  shoot "$patch" "reference" "$out/$base-reference.png" "pd-reference vis 1"
  echo "$out/$base-help.png $out/$base-reference.png"
done
