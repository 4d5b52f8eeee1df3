#!/usr/bin/env bash
# pd_functions.txt names every function and variable of Pd that the Pd
# modules use (the Windows modules' import library and the macOS modules'
# link are made from it): exactly the names the modules built here leave
# undefined and the pd program defines, each variable marked "variable".
# usage: check_pd_functions.sh PD_FUNCTIONS.txt PD MODULE...
set -u
list=$1 pd=$2
shift 2
program=$(readlink -f "$(command -v "$pd")")
# Pd's dynamic symbols: "NAME" for code, "NAME variable" for data.
pd_names=$(nm -D --defined-only "$program" |
           awk '$2 ~ /[TtWi]/ { print $3 } $2 ~ /[BbDdRrVv]/ { print $3 " variable" }' | sort -u)
used=$(for module in "$@"; do nm -D --undefined-only "$module" | awk '{ print $NF }'; done |
       sed 's/@.*//' | sort -u)
expected=$(join -j1 <(echo "$used") <(awk '{ print $1, $0 }' <<<"$pd_names" | sort -k1,1) |
           cut -d' ' -f2- | sort -u)
listed=$(grep -E '^[A-Za-z_]' "$list" | sed 's/[[:space:]]\+/ /g; s/ $//' | sort -u)
if [ "$listed" = "$expected" ]; then
  echo "ok   $(basename "$list") lists the $(wc -l <<<"$listed") names of Pd the modules use"
  exit 0
fi
echo "FAIL $(basename "$list") differs from the names of Pd the modules use (listed <, used >):"
diff <(echo "$listed") <(echo "$expected")
exit 1
