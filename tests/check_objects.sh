#!/usr/bin/env bash
# The scripts' reader of objects.txt (scripts/objects.sh) and the build's
# (cmake/objects.cmake) must find the same objects.
# usage: check_objects.sh ROOT FORMAT=CLASS,CLASS,... ...   (FORMAT "all" for every object)
set -u
root=$1
shift
status=0
for expected in "$@"; do
  format=${expected%%=*}
  want=${expected#*=}
  arg=$format
  [ "$format" = all ] && arg=""
  got=$("$root/scripts/objects.sh" $arg | paste -sd, -)
  if [ "$got" != "$want" ]; then
    echo "FAIL $format: the build reads \"$want\", scripts/objects.sh \"$got\""
    status=1
  fi
done
[ $status = 0 ] && echo "objects.txt: both readers agree"
exit $status
