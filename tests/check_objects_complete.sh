#!/usr/bin/env bash
# Every object of objects.txt has what users and the other checks take for
# granted, so that a new object is named here instead of being skipped
# silently elsewhere: an example patch script (examples/TARGET.mxs, which
# the package and the examples' renders take), a reference page
# (docs/reference/TARGET.md), and, when it is delivered for Pd, a help patch
# (help/CLASS-help.pd) and a Pd scenario of its own compared with the runner
# (host/pd/tests/TARGET*.pd and .mxs, named in host/pd/tests/CMakeLists.txt;
# the default scenario every Pd object gets tries creation and the console
# only, not what the object computes).
#   check_objects_complete.sh ROOT
set -u
root=$1
status=0
missing() { echo "FAIL $1: no $2"; status=1; complete=0; }
while read -r target class _folder _entry formats _setup; do
  complete=1
  [ -f "$root/examples/$target.mxs" ] || missing "$class" "example patch script examples/$target.mxs"
  [ -f "$root/docs/reference/$target.md" ] || missing "$class" "reference page docs/reference/$target.md"
  if [[ ",$formats," == *",pd,"* ]]; then
    [ -f "$root/help/$class-help.pd" ] || missing "$class" "help patch help/$class-help.pd"
    grep -qE "^mx_pd_case\\($target(_[A-Za-z0-9_]*)? " "$root/host/pd/tests/CMakeLists.txt" ||
      missing "$class" "Pd scenario (mx_pd_case($target... in host/pd/tests/CMakeLists.txt)"
  fi
  [ $complete = 1 ] && echo "ok   $class"
done < <("$root/scripts/objects.sh" --fields)
exit $status
