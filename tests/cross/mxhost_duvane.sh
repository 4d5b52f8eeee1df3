#!/usr/bin/env bash
# The runner end to end on duvane~, on whichever system the build is for:
# an impulse response bit for bit on both chains (the same values on every
# system), an argument error on the console, a
# missing external, a module opened by the absolute path of the file found in
# a relative folder (never a name the system's loader looks up), empty folder
# names refused, a listing that refuses what a run refuses, and WAV
# recordings (written on Linux; a clear error on Windows, which has no
# libsndfile here).
# usage: mxhost_duvane.sh linux|windows MXHOST [RUNNER]
#   RUNNER runs a program of the target system (wine for Windows).
. "$(dirname "$0")/common.sh"

# Runs a script; stdout and stderr land in out.log and err.log without CRs.
mxhost() { # SCRIPT-TEXT ARGS...
  local text=$1
  shift
  printf '%s' "$text" >patch.mxs
  $runner "$mxhost" "$@" "$work/patch.mxs" >out.raw 2>err.raw
  local rc=$?
  tr -d '\r' <out.raw >out.log
  tr -d '\r' <err.raw >err.log
  return $rc
}

# The first four outputs of duvane~ 1000 0.5 at 44100 Hz for an impulse, per
# mode (low, high, band, notch). The runner makes the impulse from sig~ with
# one-sample vectors. The filter adds a tiny offset cycle (1e-10, 0, -1e-10)
# to its low-pass state, and the cycle restarts every block: with one-sample
# blocks every sample gets its first offset. So on the 64-bit chain the first
# sample is the worked example's (filter/tests/duvane_worked_example.h) and
# the next ones differ from it in the tenth digit; these are the Linux
# runner's values, which every system must give bit for bit. On the 32-bit
# chain the difference is below a float's precision: worked32 is the worked
# example rounded to float (duvane_worked_copies_test checks that it is).
impulse64=("0.002346553600017526 0.012610498305661169 0.02628595965660932 0.040846792006838599"
           "0.44409463105312946 0.19701798838038168 0.059078216763667112 -0.018924207133371417"
           "0.064576299199749498 0.093566057739799591 0.10265098683617511 0.10044150165030609"
           "0.44644118465314697 0.20962848668604284 0.085364176420276439 0.021922584873467182")
worked32=("0.0023465536069124937 0.012610497884452343 0.026285959407687187 0.040846791118383408"
          "0.44409462809562683 0.19701798260211945 0.059078216552734375 -0.018924206495285034"
          "0.064576297998428345 0.093566060066223145 0.10265098512172699 0.10044150054454803"
          "0.4464411735534668 0.20962849259376526 0.085364177823066711 0.021922584623098373")
for chain in 64 32; do
  for mode in 0 1 2 3; do
    script="new s sig~ 1
new f duvane~ 1000 0.5
connect s 0 f 0
send f 0 $mode
record f 0 out.txt
run 1
send s 0 0
run 63
"
    mxhost "$script" --vectorsize 1 --chain $chain
    rc=$?
    if [ $rc != 0 ]; then
      fail "chain $chain mode $mode: exit status $rc: $(cat err.log)"
      continue
    fi
    lines=$(tr -d '\r' <out.txt | wc -l)
    [ "$lines" = 64 ] || fail "chain $chain mode $mode: $lines samples, not 64"
    if [ $chain = 64 ]; then want=${impulse64[$mode]}; else want=${worked32[$mode]}; fi
    got=$(tr -d '\r' <out.txt | head -4 | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || fail "chain $chain mode $mode: $got, not $want"
  done
done

mxhost $'new f duvane~ 1000 1\n'
rc=$?
[ $rc = 0 ] || fail "bad argument: exit status $rc"
[ "$(cat out.log)" = "console: duvane~: expected float for param 2 (resonance)" ] ||
  fail "bad argument: printed \"$(cat out.log)\""

mxhost $'new x nosuch~\n'
rc=$?
[ $rc = 1 ] || fail "missing external: exit status $rc"
grep -q 'no external "nosuch~"' err.log || fail "missing external: \"$(cat err.log)\""

# A module in a relative folder is opened by the absolute path of that file.
suffix=.so
[ "$system" = windows ] && suffix=.mxe64
rm -rf mods && mkdir mods && cp "$(dirname "$mxhost")/../externals/duvane~$suffix" mods/
mxhost $'new f duvane~ 1000 0.5\n' --list-modules -p mods
rc=$?
served=$(cut -f2 out.log)
case "$served" in
  /*/mods/duvane~$suffix | [A-Za-z]:[/\\]*[/\\]mods[/\\]duvane~$suffix) ;;
  *) fail "module in a relative folder: exit status $rc, served by \"$served\", $(cat err.log)" ;;
esac
mxhost $'new f duvane~ 1000 0.5\n' -p mods
rc=$?
[ $rc = 0 ] || fail "module in a relative folder: a run's exit status $rc, $(cat err.log)"

# An empty folder name is refused, whichever folder it is for.
for option in -p -o; do
  mxhost $'new s sig~ 1\n' $option ""
  rc=$?
  [ $rc = 2 ] && grep -q "^mxhost: $option: an empty folder name (for the current folder, write $option .)" err.log ||
    fail "$option \"\": exit status $rc, \"$(head -1 err.log)\""
done

# A listing refuses a line with a NUL byte as a run does.
for mode in "" --list-classes; do
  printf 'new s sig~ 1\nnew m moi\0rels\n' >patch.mxs
  $runner "$mxhost" $mode "$work/patch.mxs" >out.raw 2>err.raw
  rc=$?
  [ $rc = 1 ] && tr -d '\r' <err.raw | grep -q '^.*patch.mxs:2: this line holds a NUL byte' ||
    fail "NUL byte (${mode:-run}): exit status $rc, \"$(cat err.raw)\""
done

mxhost $'new s sig~ 0.5\nnew f duvane~ 1000 0.5\nconnect s 0 f 0\nrecord f 0 out.wav\nrun 1v\n'
rc=$?
if [ "$system" = windows ]; then
  [ $rc = 1 ] || fail "WAV recording: exit status $rc"
  grep -q "writes no WAV files" err.log || fail "WAV recording: \"$(cat err.log)\""
else
  [ $rc = 0 ] && [ -s out.wav ] || fail "WAV recording: exit status $rc, $(cat err.log)"
fi

[ $status = 0 ] && echo "ok   mxhost on duvane~ ($system): impulse responses on both chains, module paths, errors"
exit $status
