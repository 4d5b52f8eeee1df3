#!/usr/bin/env bash
# Runs one scenario in real Pd (batch mode: the patch renders into arrays,
# writes NAME.wav with soundfiler, or prints, then quits) and the same
# scenario in RUNNER (mxhost, or the Pd's platform's own runner), and
# compares the two.
# usage: run_case.sh signal|print|console PD MXHOST RUNNER PD_MODULE_DIR COMPARE CASE_DIR
#                    WORK_DIR NAME [--input SCRIPT.mxs] [MXHOST OPTIONS...]
# A --input script runs in this machine's MXHOST first, to write the input
# file (a WAV file) both read.
set -u
kind=$1 pd=$2 mxhost=$3 runner=$4 modules=$5 compare=$6 cases=$7 work=$8 name=$9
shift 9
input=""
if [ "${1:-}" = "--input" ]; then input=$2; shift 2; fi

rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$cases/$name.pd" "$cases/$name.mxs" "$work/" || exit 1
# A double-precision Pd (MX_PD_FLOATSIZE=64) writes its recording in 64-bit
# floats, its arrays' own values.
if [ "${MX_PD_FLOATSIZE:-32}" = 64 ]; then
  sed -i 's/ -bytes 4 / -bytes 8 /' "$work/$name.pd" || exit 1
fi
cd "$work" || exit 1
if [ -n "$input" ]; then
  cp "$cases/$input" . && "$mxhost" -o . "$input" > input.log 2>&1 \
    || { echo "FAIL: mxhost $input"; cat input.log; exit 1; }
fi

timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -noaudio -batch -path "$modules" -open "$name.pd" > pd.log 2>&1
status=$?
if [ $status -ne 0 ]; then echo "FAIL: pd exited with $status"; cat pd.log; exit 1; fi
if [ "$kind" != console ] && grep -Eiq "error|couldn't create|warning" pd.log; then
  echo "FAIL: Pd reported a problem"; cat pd.log; exit 1
fi
"$runner" -o . "$@" "$name.mxs" > mxhost.log 2>&1 \
  || { echo "FAIL: $runner $name.mxs"; cat mxhost.log; exit 1; }

case $kind in
  signal)
    [ -f "$name.wav" ] || { echo "FAIL: Pd wrote no $name.wav"; cat pd.log; exit 1; }
    "$compare" "$name.wav" "$name.txt"
    ;;
  print)
    # Pd prints "LABEL: ATOMS", mxhost "LABEL OUTLET: ATOMS". Pd 0.51 puts
    # a second space before a list that begins with a number.
    sed -n 's/^out:  *//p' pd.log > pd.txt
    sed -n 's/^out 0: //p' mxhost.log > mxhost.txt
    [ -s pd.txt ] || { echo "FAIL: Pd printed nothing"; cat pd.log; exit 1; }
    diff mxhost.txt pd.txt > diff.txt \
      || { echo "FAIL: printed output differs (mxhost <, Pd >)"; cat diff.txt; exit 1; }
    echo "$(wc -l < pd.txt) lines equal"
    ;;
  console)
    # Pd prints errors as "error: TEXT", mxhost as "console: error: TEXT".
    # The macos run's Pd also posts mxmacho's line as it starts.
    grep -v -e "^verbose(" -e "^mxmacho: Pd loads" pd.log > pd.txt
    sed -n 's/^console: //p' mxhost.log > mxhost.txt
    diff mxhost.txt pd.txt > diff.txt \
      || { echo "FAIL: console lines differ (mxhost <, Pd >)"; cat diff.txt; exit 1; }
    cat pd.txt
    ;;
  *) echo "unknown kind $kind"; exit 2 ;;
esac
