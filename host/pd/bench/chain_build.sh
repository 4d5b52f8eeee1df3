#!/usr/bin/env bash
# Times real Pd building signal chains through the bridge against Pd's own
# objects of the same shape, for the chain build's cost per object:
#   fan   one canvas, N objects fed by one noise~, one "pd dsp 1"
#   grow  with the chain running, N objects added and connected one at a
#         time (every cord rebuilds the chain)
# Each time is Pd's own clock ([realtime]) around the work, in milliseconds,
# so loading and creating the patch do not count.
# usage: chain_build.sh PD PD_MODULE_DIR [SIZES...] (default 1000 2000 4000 8000 16000;
#        grow runs the first two sizes)
set -u
pd=$1 modules=$(cd "$2" && pwd) || exit 1
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 2000 4000 8000 16000)
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# fan_patch FILE N OBJECT...: object 0 noise~, 1..N the objects, then the timer.
fan_patch() {
  local file=$1 n=$2
  shift 2
  {
    echo "#N canvas 0 50 400 300 12;"
    echo "#X obj 10 10 noise~;"
    for ((i = 1; i <= n; i++)); do echo "#X obj 10 40 $*;"; done
    local t=$((n + 1))
    echo "#X obj 200 10 loadbang;"
    echo "#X obj 200 40 t b b b;"
    echo "#X obj 200 70 realtime;"
    echo "#X msg 300 70 \; pd dsp 1;"
    echo "#X obj 200 100 print ms;"
    echo "#X msg 200 130 \; pd quit;"
    echo "#X connect $t 0 $((t + 1)) 0;"
    echo "#X connect $((t + 1)) 2 $((t + 2)) 0;"
    echo "#X connect $((t + 1)) 1 $((t + 3)) 0;"
    echo "#X connect $((t + 1)) 0 $((t + 2)) 1;"
    echo "#X connect $((t + 2)) 0 $((t + 4)) 0;"
    echo "#X connect $((t + 1)) 0 $((t + 5)) 0;"
    for ((i = 1; i <= n; i++)); do echo "#X connect 0 0 $i 0;"; done
  } > "$file"
}

# grow_patch FILE N OBJECT...: DSP on, then N objects made and connected by messages.
grow_patch() {
  local file=$1 n=$2
  shift 2
  local name
  name=$(basename "$file")
  {
    echo "#N canvas 0 50 400 300 12;"
    echo "#X obj 10 10 noise~;"
    echo "#X obj 200 10 loadbang;"
    echo "#X obj 200 40 t b b b b;"
    echo "#X obj 200 70 realtime;"
    echo "#X msg 300 40 \; pd dsp 1;"
    printf "#X msg 300 70"
    for ((i = 0; i < n; i++)); do
      printf ' \\; pd-%s obj 10 40 %s \\; pd-%s connect 0 0 %d 0' "$name" "$*" "$name" $((i + 7))
    done
    echo ";"
    echo "#X obj 200 100 print ms;"
    echo "#X msg 200 130 \; pd quit;"
    echo "#X connect 1 0 2 0;"
    echo "#X connect 2 3 4 0;"
    echo "#X connect 2 2 3 0;"
    echo "#X connect 2 1 5 0;"
    echo "#X connect 2 0 3 1;"
    echo "#X connect 3 0 6 0;"
    echo "#X connect 2 0 7 0;"
  } > "$file"
}

run() { # PATCH: the milliseconds Pd printed
  (cd "$work" && timeout 600 "$pd" -noprefs -nogui -noaudio -batch -path "$modules" -open "$1" 2>&1) |
    sed -n 's/^ms: //p'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# compare TITLE MAKE_PATCH OTHER_OBJECT SIZES...: duvane~ against Pd's object.
compare() {
  local title=$1 make=$2 other=$3 n ours theirs
  shift 3
  echo "$title (ms)"
  printf "%8s %10s %10s %7s\n" N "duvane~" "${other%% *}" ratio
  for n in "$@"; do
    "$make" "$work/ours.pd" "$n" "duvane~ 1000 0.5"
    "$make" "$work/theirs.pd" "$n" "$other"
    ours=$(run ours.pd) theirs=$(run theirs.pd)
    printf "%8s %10s %10s %7s\n" "$n" "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
  done
}

compare "fan: N objects fed by one noise~, one pd dsp 1" fan_patch "rpole~ 0.5" "${sizes[@]}"
compare "grow: N objects added and connected one at a time, DSP on" grow_patch "lop~ 1000" \
  "${sizes[@]:0:2}"
