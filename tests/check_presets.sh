#!/usr/bin/env bash
# Every cache option of the build (option() or set(... CACHE ...) of an MX_
# name) is set by the presets' hidden base, so that a tree configured through
# any preset keeps nothing an earlier configure set (a script's option would
# otherwise survive into the next script's run).
#   check_presets.sh ROOT
set -u
root=$1
presets=$root/CMakePresets.json
# The base preset's cache variables: the quoted names between its
# "cacheVariables" line and the brace that closes them.
base=$(awk '
  /"name": "base"/ { in_base = 1 }
  in_base && /"cacheVariables"/ { in_vars = 1; next }
  in_vars && /^ *}/ { exit }
  in_vars { if (match($0, /"[A-Z0-9_]+"/)) printf "%s ", substr($0, RSTART + 1, RLENGTH - 2) }' "$presets")
[ -n "$base" ] || { echo "FAIL CMakePresets.json has no base preset with cache variables"; exit 1; }
status=0
names=$(cd "$root" && git ls-files -- 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' 2>/dev/null |
        xargs grep -hoE '(option|cmake_dependent_option)\(MX_[A-Z0-9_]+|set\(MX_[A-Z0-9_]+ [^)]* CACHE (STRING|PATH|BOOL|FILEPATH)' |
        grep -oE 'MX_[A-Z0-9_]+' | sort -u)
[ -n "$names" ] || { echo "FAIL no option found in the build's files"; exit 1; }
for name in $names; do
  if [[ " $base " == *" $name "* ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name is an option of the build that the preset \"base\" does not set"
    status=1
  fi
done
exit $status
