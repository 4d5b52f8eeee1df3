#!/usr/bin/env bash
# Every help patch's demos sound as their help says, measured where the
# sound leaves Pd: a copy of each help patch is driven as a person clicking
# it would (help_driver.sh: DSP on, the demo's own on-switch clicked) and
# what reaches [dac~] through listen~ is recorded and measured here: its
# level, its pitch or spectrum where the help names one, silence where the
# help says so. listen~ starts at volume 70 (a factor of 10^(-30/20)).
# usage: check_help_sound.sh PD LIBRARY_DIR
set -u
pd=$1 library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help_driver.sh"
export DRIVE_SAMPLES=8192
status=0

# measure HELP END EVENTS... [-- F...]: of what reached [dac~], "rms R",
# "pitch P" (Hz, from the first and last upward zero crossings) and for each
# F "at F A": the amplitude of a sine of F Hz in it (Hann-windowed DFT).
measure() {
  local help=$1 end=$2 events=() freqs=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do events+=("$1"); shift; done
  [ $# -gt 0 ] && shift && freqs=("$@")
  drive "$help" demo-recording "$end" "${events[@]}" | awk -v sr=44100 -v freqs="${freqs[*]}" '
    NF { x[n++] = $1 }
    END {
      if (n == 0) { print "no samples"; exit }
      for (i = 0; i < n; i++) power += x[i] * x[i]
      printf "rms %.5g\n", sqrt(power / n)
      crossings = 0
      for (i = 1; i < n; i++)
        if (x[i - 1] <= 0 && x[i] > 0) {
          t = i - 1 - x[i - 1] / (x[i] - x[i - 1])
          if (!crossings++) first = t
          last = t
        }
      printf "pitch %.2f\n", (crossings > 1) ? (crossings - 1) * sr / (last - first) : 0
      pi = atan2(0, -1)
      count = split(freqs, f, " ")
      for (j = 1; j <= count; j++) {
        re = im = sum = 0
        for (i = 0; i < n; i++) {
          w = 0.5 - 0.5 * cos(2 * pi * i / n)
          re += w * x[i] * cos(2 * pi * f[j] * i / sr)
          im += w * x[i] * sin(2 * pi * f[j] * i / sr)
          sum += w
        }
        printf "at %s %.5g\n", f[j], 2 * sqrt(re * re + im * im) / sum
      }
    }'
}

# expect NAME MEASURED CONDITION: CONDITION is an awk expression over rms,
# pitch and at[F] (the amplitudes measured).
expect() {
  if awk '/^rms/ { rms = $2; measured = 1 } /^pitch/ { pitch = $2 } /^at/ { at[$2] = $3 }
          END { exit !(measured && ('"$3"')) }' <<<"$2"; then
    echo "ok   $1"
  else
    echo "FAIL $1: not $3"; echo "$2" | head -30; status=1
  fi
}

volume70=0.0316228 # listen~'s factor as it opens

# listen~: silent until its demo is switched on; then a 440 Hz sine of
# amplitude 1 at volume 70; silent again once switched off (after its 20 ms).
expect "listen~: silent as it opens" "$(measure listen~-help.pd 300 100:dac:left)" 'rms == 0'
expect "listen~: on, a 440 Hz sine at volume 70" \
  "$(measure listen~-help.pd 500 50:gui:on 250:dac:left)" \
  "rms > 0.99 * 0.7071 * $volume70 && rms < 1.01 * 0.7071 * $volume70 && pitch > 439.5 && pitch < 440.5"
expect "listen~: off again, silent" \
  "$(measure listen~-help.pd 500 50:gui:on 150:gui:on 250:dac:left)" 'rms == 0'

# duvane~: both demos off as the patch opens. The first: white noise
# low-passed at 1000 Hz reaches [dac~] at volume 70 (Pd's noise~ gives the
# same numbers in every run: the filter's own output, recorded in another
# run, is the reference); "4" on the response radio silences it. The
# second, swept between 500 and 3500 Hz, sounds on its own switch.
expect "duvane~: silent as it opens" "$(measure duvane~-help.pd 400 200:dac:left)" 'rms == 0'
filter=$(measure duvane~-help.pd 600 50:gui:on 400:record:duvane~_1000_0.7 | sed -n 's/^rms //p')
expect "duvane~: on, noise low-passed at 1000 Hz" \
  "$(measure duvane~-help.pd 600 50:gui:on 400:dac:left -- 250 500 6000 8000)" \
  "rms > 0.99 * ${filter:-1} * $volume70 && rms < 1.01 * ${filter:-1} * $volume70 && rms > 0 &&
   at[250] + at[500] > 10 * (at[6000] + at[8000])"
expect "duvane~: response 4 silences the first demo" \
  "$(measure duvane~-help.pd 600 50:gui:on 100:gui:response=4 400:dac:left)" 'rms == 0'
expect "duvane~: the sweep sounds on its own" \
  "$(measure duvane~-help.pd 600 50:gui:sweep 400:dac:left)" "rms > 0.05 * $volume70"

# tivok~: off as the patch opens; on, channel 1's pure tone (tone 4,
# frequency 12: 44100 / 26 Hz), a square wave of 0 and 10/32 whose DC
# [hip~] takes out: +-0.15625.
expect "tivok~: silent as it opens" "$(measure tivok~-help.pd 400 200:dac:left)" 'rms == 0'
expect "tivok~: on, a pure tone of 1696 Hz" \
  "$(measure tivok~-help.pd 700 50:gui:on 500:dac:left)" \
  "rms > 0.95 * 0.15625 * $volume70 && rms < 1.05 * 0.15625 * $volume70 &&
   pitch > 44100 / 26 - 1 && pitch < 44100 / 26 + 1"

# moirels: silent until "sound" is on; then its 25 cells at their start
# values as partials: 50, 100 .. 1250 Hz, each of amplitude 100 / 3200 =
# 1/32, nothing between them (40 dB below). The level within 3%: 8192
# samples hold no whole number of the sum's periods. A generation leaves it
# sounding.
partials=$(seq 50 50 1250)
expect "moirels: silent as it opens" "$(measure moirels-help.pd 400 200:dac:left)" 'rms == 0'
expect "moirels: sound on, the 25 start partials" \
  "$(measure moirels-help.pd 700 50:gui:sound 450:dac:left -- $partials 75 625 1225)" \
  "rms > 0.97 * sqrt(25 / 2) / 32 * $volume70 && rms < 1.03 * sqrt(25 / 2) / 32 * $volume70 &&
   $(for f in $partials; do printf 'at[%s] > 0.9 / 32 * %s && at[%s] < 1.1 / 32 * %s && ' \
       "$f" "$volume70" "$f" "$volume70"; done)
   at[75] < 0.01 / 32 * $volume70 && at[625] < 0.01 / 32 * $volume70 && at[1225] < 0.01 / 32 * $volume70"
expect "moirels: still sounding after a generation" \
  "$(measure moirels-help.pd 900 50:gui:sound 300:msg:bang 600:dac:left)" "rms > 0.2 / 32 * $volume70"

# selkin~: both demos off as the patch opens. The beep: a sine of 440 Hz
# (0.0627 rad a sample) while the counter runs. The FFT demo: the sawtooth
# (+-0.5) passes the analysis and resynthesis unchanged; a freeze of 400
# frames clicked at 2 s, where the glide turns at 200 Hz, still holds 200
# Hz at 2.6 s, where the live sawtooth has moved to 350 Hz; a freeze of 100
# frames (0.58 s) is over by 2.7 s: the live sound is back.
expect "selkin~: silent as it opens" "$(measure selkin~-help.pd 400 200:dac:left)" 'rms == 0'
expect "selkin~: the beep while it counts 40 frames" \
  "$(measure selkin~-help.pd 600 50:gui:beep 100:msg:40 200:dac:left)" \
  "rms > 0.99 * 0.7071 * $volume70 && rms < 1.01 * 0.7071 * $volume70 &&
   pitch > 0.0627 * 44100 / 6.28319 - 0.5 && pitch < 0.0627 * 44100 / 6.28319 + 0.5"
saw=$(awk "BEGIN { print 0.5 / sqrt(3) * $volume70 }")
expect "selkin~: fft on, the live sawtooth through the FFT" \
  "$(measure selkin~-help.pd 600 50:gui:fft 300:dac:left)" "rms > 0.98 * $saw && rms < 1.02 * $saw"
live=$(measure selkin~-help.pd 3000 50:gui:fft 2600:dac:left -- 200)
expect "selkin~: without a freeze the sawtooth has left 200 Hz" "$live" \
  "pitch > 330 && pitch < 370 && at[200] < 0.01 / 3.14159 * $volume70"
live200=$(sed -n 's/^at 200 //p' <<<"$live")
expect "selkin~: a freeze holds 200 Hz" \
  "$(measure selkin~-help.pd 3000 50:gui:fft 2000:msg:400 2600:dac:left -- 200)" \
  "at[200] > 10 * ${live200:-1} && rms > 0.25 * $saw"
expect "selkin~: after a freeze of 100 frames, the live sound" \
  "$(measure selkin~-help.pd 3000 50:gui:fft 2000:msg:100 2700:dac:left)" \
  "rms > 0.98 * $saw && rms < 1.02 * $saw"
exit $status
