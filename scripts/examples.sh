#!/usr/bin/env bash
# The main job: builds the runner and the modules, renders every example
# patch in examples/ with mxhost into an output folder (default: out/), makes
# a spectrogram PNG for each recorded WAV file, and prints where everything is.
#   scripts/examples.sh [OUTDIR]
# An example whose external is not built is skipped with a note.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/out}

# What it needs: the runner and the modules. The build's progress goes to
# standard error; on a fresh clone this first installs the missing Debian
# packages (scripts/deps.sh) and takes a few minutes.
echo "examples: building mxhost and the externals in $build" >&2
BUILD_DIR=$build MX_TARGETS="mxhost mx_externals" "$root/scripts/build.sh" >&2
mxhost=$build/bin/mxhost
modules=$build/externals
builtins=" sig~ sine~ noise~ ramp~ wav~ "
mkdir -p "$out"
out=$(cd "$out" && pwd)

status=0
for script in "$root"/examples/*.mxs; do
  name=$(basename "$script" .mxs)
  # The runner names the classes and files a script uses; any name may hold spaces.
  missing=""
  while IFS= read -r class; do
    case "$builtins" in *" $class "*) continue ;; esac
    [ -f "$modules/$class.so" ] || missing+=" $class"
  done < <("$mxhost" --list-classes "$script")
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
  while IFS= read -r file; do
    case "${file,,}" in
      *.wav)
        png="${file%.*}.png"
        sox "$out/$file" -n spectrogram -t "$name: $file" -o "$out/$png" 2>/dev/null
        echo "$name: $out/$file and $out/$png (spectrogram)"
        ;;
      *.txt) echo "$name: $out/$file (samples, one a line)" ;;
    esac
  done < <("$mxhost" --list-recordings "$script")
  sed "s/^mxhost: /$name: /" "$out/$name.err"
  rm -f "$out/$name.err"
done
echo "examples rendered into $out"
exit $status
