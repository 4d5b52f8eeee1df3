#!/usr/bin/env bash
# The main job: builds the runner and the modules, renders every example
# patch in examples/ with mxhost into an output folder (default: out/), makes
# a picture for each recorded WAV file, and prints where everything is: a
# spectrogram (sox), or, for a WAV also recorded as text under the same name
# (a control signal such as selkin~'s counter, which a spectrogram cannot
# show), a plot of the samples against time (gnuplot).
#   scripts/examples.sh [OUTDIR]
# An example whose external is not built is skipped with a note; one that
# fails (its render, or the runner's listing of its classes or recordings)
# is reported and makes the exit status 1.
# For the script's own test: MX_EXAMPLES_RUNNER=PROGRAM renders with that
# program and builds nothing, MX_EXAMPLES_DIR=DIR takes the examples there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/out}
examples=${MX_EXAMPLES_DIR:-$root/examples}

# What it needs: the runner and the modules. The build's progress goes to
# standard error; on a fresh clone this first installs the missing Debian
# packages (scripts/deps.sh) and takes a few minutes.
if [ -n "${MX_EXAMPLES_RUNNER:-}" ]; then
  mxhost=$MX_EXAMPLES_RUNNER
else
  echo "examples: building mxhost and the externals in $build" >&2
  BUILD_DIR=$build MX_TARGETS="mxhost mx_externals" "$root/scripts/build.sh" >&2
  mxhost=$build/bin/mxhost
fi
modules=$build/externals
builtins=" sig~ sine~ noise~ ramp~ wav~ "
mkdir -p "$out"
out=$(cd "$out" && pwd)

# plot_against_time TEXT TITLE PNG: the samples of a text recording (one a
# line) against their sample number; below, the same from -1.1 to 0.1, where
# the levels near zero can be told apart, with a dot on every sample between
# -1 and 0 (selkin~'s end marker, -0.1, is one sample long).
plot_against_time() {
  # The names reach gnuplot as its script's arguments, never as script text.
  gnuplot -c /dev/stdin "$1" "$2" "$3" <<'EOF'
set terminal pngcairo size 1000,600
set output ARG3
set multiplot layout 2,1 title ARG2 noenhanced
set xlabel "sample"
set ylabel "output"
set grid
plot ARG1 using 0:1 with steps notitle
set yrange [-1.1:0.1]
set ylabel "output (-1.1 to 0.1)"
plot ARG1 using 0:1 with steps notitle, \
     ARG1 using 0:(($1 > -1 && $1 < 0) ? $1 : NaN) with points pt 7 ps 1.2 \
     title "samples between -1 and 0"
unset multiplot
EOF
}

# listing WHAT SCRIPT NAME: the runner's --list-WHAT of the script into
# $listed, one a line; false, with the runner's error shown, when the
# listing fails.
listing() {
  listed=$("$mxhost" --list-"$1" "$2" 2>"$out/$3.err") && return 0
  echo "$3: FAILED, the runner cannot list its $1 (status $?), see $out/$3.err:" >&2
  cat "$out/$3.err" >&2
  return 1
}

status=0
for script in "$examples"/*.mxs; do
  name=$(basename "$script" .mxs)
  # The runner names the classes and files a script uses; any name may hold spaces.
  listing classes "$script" "$name" || { status=1; continue; }
  missing=""
  while IFS= read -r class; do
    [ -n "$class" ] || continue
    case "$builtins" in *" $class "*) continue ;; esac
    [ -f "$modules/$class.so" ] || missing+=" $class"
  done <<<"$listed"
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
  rendered_err=$(cat "$out/$name.err")
  listing recordings "$script" "$name" || { status=1; continue; }
  recordings=$listed
  while IFS= read -r file; do
    case "${file,,}" in
      *.wav)
        png="${file%.*}.png"
        if grep -Fxq "${file%.*}.txt" <<<"$recordings"; then
          plot_against_time "$out/${file%.*}.txt" "$name: ${file%.*}.txt" "$out/$png"
          echo "$name: $out/$file and $out/$png (plot against time)"
        else
          sox "$out/$file" -n spectrogram -t "$name: $file" -o "$out/$png" 2>/dev/null
          echo "$name: $out/$file and $out/$png (spectrogram)"
        fi
        ;;
      *.txt) echo "$name: $out/$file (samples, one a line)" ;;
    esac
  done <<<"$recordings"
  [ -z "$rendered_err" ] || sed "s/^mxhost: /$name: /" <<<"$rendered_err"
  rm -f "$out/$name.err"
done
echo "examples rendered into $out"
exit $status
