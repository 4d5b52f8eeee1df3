#!/usr/bin/env bash
# The library as a Pd user installs it: the deken archive unpacked into the
# user's externals folder of the Pd's platform (USER_EXTRA under HOME:
# .local/lib/pd/extra on Linux, AppData/Roaming/Pd on Windows, whose Pd
# under wine takes HOME as the user's profile folder), with HOME a fresh
# temporary folder outside the repository, then, in real Pd started from
# elsewhere:
#   declare  every object and listen~ created through [declare -path mx]
#   prefix   every object and listen~ created as [mx/NAME]
#   help     every help patch opened from the installed folder (check_help.sh),
#            and README.deken.pd, which Pd opens after installing
# Each case must create every box with no error on the console. The classes
# are the library's objects (objects.txt, delivered for pd), each made as a
# user first types it: without arguments.
# usage: check_library.sh PD ARCHIVE.dek USER_EXTRA declare|prefix|help CLASS...
set -u
pd=$1 archive=$2 user_extra=$3 case=$4
shift 4
classes=("$@")
[ ${#classes[@]} -gt 0 ] || { echo "usage: check_library.sh PD ARCHIVE.dek USER_EXTRA CASE CLASS..."; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pd_batch.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
extra=$home/$user_extra
mkdir -p "$extra" "$home/patches"
# Pd's installer checks the archive against the hash beside it.
[ "$(sha256sum < "$archive" | cut -d' ' -f1)" = "$(cat "$archive.sha256" 2>/dev/null)" ] \
  || { echo "FAIL: $archive.sha256 is missing or does not match"; exit 1; }
# deken's search reads the object list beside the archive: one line
# "OBJECT<TAB>DESCRIPTION" for each object and listen~, no other.
[ -f "$archive.txt" ] || { echo "FAIL: no object list $archive.txt"; exit 1; }
listed=$(awk -F'\t' 'NF != 2 || $1 == "" || $2 == "" { print "BAD LINE " NR ": " $0; next }
                    { print $1 }' "$archive.txt" | sort)
expected=$(printf '%s\n' "${classes[@]}" listen~ | sort)
[ "$listed" = "$expected" ] \
  || { echo "FAIL: $archive.txt lists"; echo "$listed"; echo "instead of"; echo "$expected"; exit 1; }
(cd "$extra" && cmake -E tar xf "$archive") || { echo "FAIL: cannot unpack $archive"; exit 1; }
library=$extra/mx
for f in listen~.pd mx-meta.pd README.txt README.deken.pd LICENSE.txt; do
  [ -f "$library/$f" ] || { echo "FAIL: the archive has no mx/$f"; exit 1; }
done
[ "$(head -1 "$library/LICENSE.txt")" = "BSD 3-Clause License" ] \
  || { echo "FAIL: mx/LICENSE.txt is not the BSD 3-Clause licence"; exit 1; }
# The meta patch carries the fields Pd's libraries carry, the licence named.
for field in NAME VERSION DESCRIPTION AUTHOR "LICENSE BSD-3-Clause"; do
  grep -q "^#X text [0-9]* [0-9]* $field" "$library/mx-meta.pd" \
    || { echo "FAIL: mx/mx-meta.pd has no $field"; exit 1; }
done
# Each platform tag of the archive's name, "NAME[vVERSION](TAG)(TAG)...dek",
# promises that platform's modules (the extension its Pd tries first), and
# every module in the archive is of a tagged platform.
tags=$(basename "$archive" .dek | grep -o '([^()]*)' | tr -d '()')
[ -n "$tags" ] || { echo "FAIL: $(basename "$archive") names no platform"; exit 1; }
# Each tag's extension, from the platform table: a -32 tag's is the
# platform's extension, a -64 tag's its extension_64.
platforms=$(bash "$here/../../../scripts/platforms.sh" --fields) || exit 1
extensions=$(for tag in $tags; do
  awk -F'|' -v tag="$tag" '
    { n = split($13, t, " ")
      for (i = 1; i <= n; i++) if (t[i] == tag) { ext = tag ~ /-64$/ ? $17 : $12; sub(/^\./, "", ext); print ext; found = 1 } }
    END { if (!found) print "unknown-tag-" tag }' <<<"$platforms"
done | sort -u)
for ext in $extensions; do
  for class in "${classes[@]}"; do
    [ -f "$library/$class.$ext" ] || { echo "FAIL: the archive has no mx/$class.$ext" \
                                              "(its name says $(echo $tags))"; exit 1; }
  done
done
for module in "$library"/*.*; do
  case $module in *.pd | *.txt) continue ;; esac
  # Everything after the class name (no class name holds a dot): l_amd64,
  # linux-amd64-64.so.
  ext=$(basename "$module"); ext=${ext#*.}
  grep -qx "$ext" <<<"$extensions" \
    || { echo "FAIL: mx/$(basename "$module") is of no platform in the archive's name"; exit 1; }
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
  help) HOME=$home bash "$here/check_help.sh" "$pd" "$library" || exit 1
        (cd "$home/patches" && HOME=$home pd_batch_ok README.deken.pd "$pd" \
           -open "$library/README.deken.pd" -open "$here/run_briefly.pd") ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
