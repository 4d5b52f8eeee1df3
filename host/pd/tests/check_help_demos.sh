#!/usr/bin/env bash
# The help patches' demos do what a person clicking them gets. A copy of a
# help patch gets a driver that turns DSP on, "clicks" message boxes (sends
# them a bang) at given times of logical time, prints an array of the demo
# and quits; the printed values are checked here.
# usage: check_help_demos.sh PD LIBRARY_DIR
set -u
pd=$1 library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help_driver.sh"
status=0

# Runs of equal kind: "idle N" for -1, "count N FIRST LAST" for a rising
# counter, "marker N" for -0.1.
runs() {
  awk '{ k = ($1 == -1) ? "idle" : ($1 == -0.1) ? "marker" : "count"
         if (k != kind || (k == "count" && $1 != last + 1)) {
           if (kind != "") print kind, n, (kind == "count" ? first " " last : "")
           kind = k; n = 0; first = $1 }
         n++; last = $1 }
       END { if (kind != "") print kind, n, (kind == "count" ? first " " last : "") }' |
    sed 's/ *$//'
}

check() { # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok   $1"; else
    echo "FAIL $1"; echo "expected:"; head -20 <<<"$2"; echo "got:"; head -20 <<<"$3"; status=1
  fi
}

# selkin~: clicking "bang" arms the argument's 3 frames of 512 samples and
# records from the same logical time: -1 until the next frame start, then
# 0..1535, the marker, -1. Still so after 2^24 samples (6 min 20 s).
for when in 59000 400000; do
  got=$(drive 'selkin~-help.pd' '$0-out' $((when + 500)) "$when:msg:bang" | runs)
  wait_n=$(sed -n '1s/^idle //p' <<<"$got")
  expected=$(printf 'idle %s\ncount 1536 0 1535\nmarker 1\nidle %s' "$wait_n" \
             $((4096 - 1537 - wait_n)))
  if [ -n "$wait_n" ] && [ "$wait_n" -lt 512 ]; then
    check "selkin~ demo: bang at $when ms" "$expected" "$got"
  else
    check "selkin~ demo: bang at $when ms" "idle (below 512)..." "$got"
  fi
done

# moirels: the arrays show the start values, and a click on "bang" shows the
# first generation.
check "moirels demo: start values" "$(seq 50 50 1250)" \
      "$(drive moirels-help.pd '$0-freq' 10)"
got=$(drive moirels-help.pd '$0-freq' 100 10:msg:bang)
first=$(head -1 <<<"$got")
if [ "$(wc -l <<<"$got")" -eq 25 ] && [ "$first" != 50 ]; then
  echo "ok   moirels demo: bang shows a generation"
else
  echo "FAIL moirels demo: bang shows a generation"; head -25 <<<"$got"; status=1
fi

# summary: "N nonzero, M distinct" of a list of values
summary() { awk '$1 != 0 { nz++ } { seen[$1] = 1 } END { print nz + 0 " nonzero, " length(seen) " distinct" }'; }

# duvane~: the noise sounds through both filters as the patch opens; the
# response radio's 4 ("int 4") silences the first.
rec() { drive "$1" demo-recording "$3" "$2" | summary; }
for box in duvane~_1000_0.7 duvane~_1000_0.9; do
  got=$(rec 'duvane~-help.pd' "500:record:$box" 700)
  case $got in
    409[0-6]" nonzero"*) echo "ok   duvane~ demo: $box sounds" ;;
    *) echo "FAIL duvane~ demo: $box sounds: $got"; status=1 ;;
  esac
done
check "duvane~ demo: int 4 silences" "0 nonzero, 1 distinct" \
      "$(drive 'duvane~-help.pd' demo-recording 700 400:gui:response=4 500:record:duvane~_1000_0.7 | summary)"

# tivok~: as the patch opens, a pure tone on channel 1 (level 10 of 15:
# 0.3125, and 0); the "6" for vol2 adds channel 2's noise.
check "tivok~ demo: the starting tone" "0
0.3125" "$(drive 'tivok~-help.pd' demo-recording 300 100:record:tivok~ | sort -u -g)"
got=$(rec 'tivok~-help.pd' "100:msg:6 150:record:tivok~" 300)
case $got in
  *" 4 distinct") echo "ok   tivok~ demo: vol2 adds the noise" ;;
  *) echo "FAIL tivok~ demo: vol2 adds the noise: $got"; status=1 ;;
esac
exit $status
