#!/usr/bin/env bash
# Objects typed with a folder prefix, as users type an installed library:
# the modules sit in lib/mx/ (a second copy of duvane~ in lib/sub/) and Pd's
# search path holds lib, by its absolute name as Pd's preferences hold it
# (Pd for Windows loads no module found through a relative search path: it
# hands the relative file name to LoadLibrary, whose search no longer
# includes the current folder once Pd has called SetDllDirectory). Every object must create; mx/moirels must answer a
# bang; mx/duvane~ must filter a signal cord made while the chain runs (the
# bridge counts cords once per chain build, so a build after the cord is
# made must see it).
# usage: check_folder_prefix.sh PD PD_MODULE_DIR CASE_DIR EXTENSION
set -u
pd=$1 modules=$2 cases=$3 ext=$4
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib/mx" "$work/lib/sub" || exit 1
cp "$modules"/*"$ext" "$work/lib/mx/" && cp "$modules/duvane~$ext" "$work/lib/sub/" \
  && cp "$cases/folder_prefix.pd" "$work/" || exit 1
log=$(cd "$work" && timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -noaudio -batch -path "$work/lib" \
      -open folder_prefix.pd 2>&1)
rc=$?
status=0
fail() { echo "FAIL $*"; status=1; }
[ $rc = 0 ] || fail "pd exited with $rc"
grep -Eiq "error|couldn't create|warning" <<<"$log" && fail "Pd reported a problem"
grep -q "^out: " <<<"$log" || fail "mx/moirels printed nothing"
dc=$(sed -n 's/^dc: //p' <<<"$log")
awk -v v="$dc" 'BEGIN { exit !(v > 0.9 && v < 1.1) }' \
  || fail "mx/duvane~ of a constant 1 gave \"$dc\", not about 1"
if [ $status = 0 ]; then echo "ok   objects with folder prefixes create and run (dc: $dc)"; else echo "$log"; fi
exit $status
