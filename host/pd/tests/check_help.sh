#!/usr/bin/env bash
# Opens every help patch in Pd (batch mode) and runs it for 200 ms of logical
# time with the signal chain on (run_briefly.pd, opened after it): no object
# may fail to create and no error may reach the console.
# usage: check_help.sh PD PD_MODULE_DIR HELP_DIR
set -u
pd=$1 modules=$2 help=$3
here=$(cd "$(dirname "$0")" && pwd)
status=0
shopt -s nullglob
count=0
for patch in "$help"/*-help.pd; do
  count=$((count + 1))
  log=$(timeout 120 "$pd" -noprefs -nogui -noaudio -batch -path "$modules" -open "$patch" \
        -open "$here/run_briefly.pd" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || grep -Eiq "error|couldn't create|warning|bad arguments" <<<"$log"; then
    echo "FAIL $(basename "$patch") (exit $rc):"; echo "$log"; status=1
  else
    echo "ok   $(basename "$patch")"
  fi
done
[ $count -gt 0 ] || { echo "FAIL no help patches in $help"; status=1; }
exit $status
