#!/usr/bin/env bash
# The one reader of platform/debian-pds.txt (the Debian releases whose own
# Pds run the Pd tests). It checks every line.
#   debian-pds.sh                      the codenames, oldest first
#   debian-pds.sh --get CODENAME FIELD one field of a release
#   debian-pds.sh --oldest             the oldest release's codename
#   debian-pds.sh --fields             every line, its fields "|"-separated
set -euo pipefail
table=$(dirname "$0")/../platform/debian-pds.txt
lines=$(awk -F'|' '
  function fail(why) { printf "debian-pds.txt line %d: %s\n", NR, why > "/dev/stderr"; bad = 1; exit 1 }
  /^[[:space:]]*(#|$)/ { next }
  {
    if (NF != 8) fail("8 fields, separated by \"|\", not " NF)
    line = ""
    for (i = 1; i <= NF; i++) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", $i); line = line (i > 1 ? "|" : "") $i }
    if ($2 !~ /^[0-9]+$/) fail("debian \"" $2 "\" is not a version number")
    if ($3 !~ /^[0-9]+\.[0-9]+\.[0-9]+$/) fail("pd \"" $3 "\" is not a version")
    if ($4 !~ /^pd( pd64)?$/) fail("programs \"" $4 "\" are not \"pd\" or \"pd pd64\"")
    if ($2 + 0 <= last) fail("the releases go oldest first")
    last = $2 + 0
    print line
  }' "$table")
field_number() {
  case $1 in
    codename) echo 1 ;; debian) echo 2 ;; pd) echo 3 ;; programs) echo 4 ;; packages) echo 5 ;;
    glibc) echo 6 ;; gcc) echo 7 ;; ceiling) echo 8 ;;
    *) echo "debian-pds.sh: no field \"$1\"" >&2; exit 2 ;;
  esac
}
case ${1:-} in
  "") cut -d'|' -f1 <<<"$lines" ;;
  --oldest) head -1 <<<"$lines" | cut -d'|' -f1 ;;
  --fields) echo "$lines" ;;
  --get)
    n=$(field_number "$3")
    value=$(awk -F'|' -v c="$2" -v n="$n" '$1 == c { print $n }' <<<"$lines")
    [ -n "$value" ] || { echo "debian-pds.sh: no release \"$2\" in platform/debian-pds.txt" >&2; exit 2; }
    echo "$value" ;;
  *) echo "usage: debian-pds.sh [--get CODENAME FIELD | --oldest | --fields]" >&2; exit 2 ;;
esac
