#!/usr/bin/env bash
# The library as a Pd user installs it: the deken archive unpacked into the
# user's externals folder (~/.local/lib/pd/extra, with HOME a fresh
# temporary folder outside the repository), then, in real Pd started from
# elsewhere:
#   declare  every object and listen~ created through [declare -path mx]
#   prefix   every object and listen~ created as [mx/NAME]
#   help     every help patch opened from the installed folder (check_help.sh)
# Each case must create every box with no error on the console. The classes
# are the library's objects (objects.txt, delivered for pd), each made as a
# user first types it: without arguments.
# usage: check_library.sh PD ARCHIVE.dek declare|prefix|help CLASS...
set -u
pd=$1 archive=$2 case=$3
shift 3
classes=("$@")
[ ${#classes[@]} -gt 0 ] || { echo "usage: check_library.sh PD ARCHIVE.dek CASE CLASS..."; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pd_batch.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
extra=$home/.local/lib/pd/extra
mkdir -p "$extra" "$home/patches"
# Pd's installer checks the archive against the hash beside it.
[ "$(sha256sum < "$archive" | cut -d' ' -f1)" = "$(cat "$archive.sha256" 2>/dev/null)" ] \
  || { echo "FAIL: $archive.sha256 is missing or does not match"; exit 1; }
(cd "$extra" && cmake -E tar xf "$archive") || { echo "FAIL: cannot unpack $archive"; exit 1; }
library=$extra/mx
for f in "${classes[@]/%/.pd_linux}" listen~.pd mx-meta.pd README.txt; do
  [ -f "$library/$f" ] || { echo "FAIL: the archive has no mx/$f"; exit 1; }
done

# A patch that makes the objects (each name with PREFIX in front), runs
# them with the signal chain on for 200 ms of logical time, and quits.
write_patch() { # FILE PREFIX [DECLARE]
  {
    echo "#N canvas 0 50 500 300 12;"
    [ -n "${3:-}" ] && echo "#X declare $3;"
    local y=20 class
    for class in "${classes[@]}" listen~; do
      echo "#X obj 20 $y ${2}$class;"
      y=$((y + 30))
    done
    local first=$((${#classes[@]} + 1)) # the loadbang's number: the boxes count from 0
    echo "#X obj 250 20 loadbang;"
    echo "#X msg 250 50 \\; pd dsp 1;"
    echo "#X obj 350 50 delay 200;"
    echo "#X msg 350 80 \\; pd quit;"
    echo "#X connect $first 0 $((first + 1)) 0;"
    echo "#X connect $first 0 $((first + 2)) 0;"
    echo "#X connect $((first + 2)) 0 $((first + 3)) 0;"
  } > "$1"
}

run() { # PATCH, opened by Pd started in another folder, with HOME the fresh one
  (cd "$home/patches" && HOME=$home pd_batch_ok "$(basename "$1")" "$pd" -open "$1")
}

case $case in
  declare) write_patch "$home/patches/declare.pd" "" "-path mx"; run "$home/patches/declare.pd" ;;
  prefix) write_patch "$home/patches/prefix.pd" "mx/"; run "$home/patches/prefix.pd" ;;
  help) HOME=$home bash "$here/check_help.sh" "$pd" "$library" ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
