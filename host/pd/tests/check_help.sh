#!/usr/bin/env bash
# Opens every help patch of a library folder in Pd (batch mode) and runs it
# for 200 ms of logical time with the signal chain on (run_briefly.pd, opened
# after it): no object may fail to create and no error may reach the console.
# The patches find the objects and listen~ in their own folder. A box width
# written with an escaped comma ("\, f 60;") is text Pd shows literally
# instead of a width: no patch may have one.
# usage: check_help.sh PD LIBRARY_DIR
set -u
pd=$1 library=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pd_batch.sh"
status=0
shopt -s nullglob
count=0
for patch in "$library"/*-help.pd; do
  count=$((count + 1))
  name=$(basename "$patch")
  if grep -En '\\, f [0-9]+;' "$patch"; then
    echo "FAIL $name: an escaped box width (write \", f N;\" without the backslash)"; status=1
  fi
  pd_batch_ok "$name" "$pd" -open "$patch" -open "$here/run_briefly.pd" || status=1
done
[ $count -gt 0 ] || { echo "FAIL no help patches in $library"; status=1; }
exit $status
