#!/usr/bin/env bash
# The main job: builds the project, renders every example patch in examples/
# with mxhost into an output folder (default: out/), makes a spectrogram PNG
# for each recorded WAV file, and prints where everything is.
#   scripts/examples.sh [OUTDIR]
# An example whose external is not built is skipped with a note.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/out}

BUILD_DIR=$build "$root/scripts/build.sh" >/dev/null
mxhost=$build/bin/mxhost
modules=$build/externals
builtins=" sig~ sine~ noise~ ramp~ wav~ "
mkdir -p "$out"
out=$(cd "$out" && pwd)

status=0
for script in "$root"/examples/*.mxs; do
  name=$(basename "$script" .mxs)
  missing=""
  for class in $(awk '$1 == "new" { print $3 }' "$script" | sort -u); do
    case "$builtins" in *" $class "*) continue ;; esac
    [ -f "$modules/$class.so" ] || missing+=" $class"
  done
  if [ -n "$missing" ]; then
    echo "$name: skipped, external not built yet:$missing"
    continue
  fi
  if ! "$mxhost" --stats -o "$out" "$script" >"$out/$name.log" 2>"$out/$name.err"; then
    echo "$name: FAILED, see $out/$name.err:" >&2
    cat "$out/$name.err" >&2
    status=1
    continue
  fi
  echo "$name: $out/$name.log (printed output)"
  for wav in $(awk '$1 == "record" && tolower($4) ~ /\.wav$/ { print $4 }' "$script"); do
    png="${wav%.*}.png"
    sox "$out/$wav" -n spectrogram -t "$name: $wav" -o "$out/$png" 2>/dev/null
    echo "$name: $out/$wav and $out/$png (spectrogram)"
  done
  for txt in $(awk '$1 == "record" && tolower($4) ~ /\.txt$/ { print $4 }' "$script"); do
    echo "$name: $out/$txt (samples, one a line)"
  done
  sed "s/^mxhost: /$name: /" "$out/$name.err"
  rm -f "$out/$name.err"
done
echo "examples rendered into $out"
exit $status
