#!/usr/bin/env bash
# Each object rendered by the native runner and by the web runner under
# Node, one run each: samples per second of the object's patch (the runner's
# --stats: audio rendered over the time its runs took), and for moirels
# (no signal) generations per second over the whole run. Prints a table.
# usage: bench.sh NATIVE_RUNNER WEB_RUNNER
set -euo pipefail
native=$(realpath "$1") web=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=1200
cat >"$work/duvane.mxs" <<MXS
new n noise~ 7 0.5
new f duvane~ 1000 0.8
connect n 0 f 0
run ${seconds}s
MXS
cat >"$work/tivok.mxs" <<MXS
new t tivok~
send t 2 10
send t 1 12
send t 0 4
send t 5 8
send t 3 8
run ${seconds}s
MXS
cat >"$work/selkin.mxs" <<MXS
new r ramp~ 512
new s selkin~ 3
connect r 0 s 0
send s 0 powerlock
run ${seconds}s
MXS
generations=100000
{ echo "new m moirels"; echo "send m 0 rand 20 100"; for ((i = 0; i < generations; i++)); do echo "send m 0 bang"; done; } >"$work/moirels.mxs"

# rate RUNNER SCRIPT: samples per second from the runner's --stats line.
rate() {
  "$1" --stats "$2" 2>&1 >/dev/null |
    sed -nE 's/.*rendered ([0-9.]+) s of audio in ([0-9.e-]+) s.*/\1 \2/p' |
    awk '{ printf "%.1f", $1 * 44100 / $2 / 1e6 }'
}
# per_second RUNNER SCRIPT COUNT: COUNT over the whole run's time.
per_second() {
  local start end
  start=$(date +%s.%N)
  "$1" "$2" >/dev/null
  end=$(date +%s.%N)
  awk -v n="$3" -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", n / (e - s) }'
}
echo "| object | native | web (Node) | web / native |"
echo "|---|---|---|---|"
for name in duvane tivok selkin; do
  a=$(rate "$native" "$work/$name.mxs") b=$(rate "$web" "$work/$name.mxs")
  echo "| $name~ | $a M samples/s | $b M samples/s | $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }') |"
done
a=$(per_second "$native" "$work/moirels.mxs" $generations) b=$(per_second "$web" "$work/moirels.mxs" $generations)
echo "| moirels | $a generations/s | $b generations/s | $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }') |"
