#!/usr/bin/env bash
# Writes the names of Pd's API that a macOS module may import: those Pd's
# API header declares (its EXTERN functions and variables, as this build's
# compiler sees them: the header is read preprocessed, with EXTERN kept as a
# word) and those of the bridge's list PD_FUNCTIONS (pd_functions.txt: it
# adds a few of Pd's other headers, which the signal bridge needs), as two
# C++ fragments: NAMES.inc, the quoted names for a table, and CHECK.inc, one static_assert per name read from m_pd.h
# that the compiler checks against the header itself, so a name read wrongly
# fails the build.
# VARIADIC.inc quotes the variadic functions among them, as the file names
# them ("_post"): Apple's arm64 convention passes their variadic arguments
# unlike Linux's.
# usage: pd_api_names.sh CC M_PD_H PD_FUNCTIONS NAMES.inc CHECK.inc VARIADIC.inc
set -euo pipefail
cc=$1 bridge=$3 names=$4 check=$5 variadic=$6
header=$(mktemp)
trap 'rm -f "$header"' EXIT
"$cc" -E -P -DEXTERN=EXTERN -x c "$2" > "$header"
# A function's name is the word before its "(" (a pointer's, the word inside
# "(*...)"); a variable declaration may name several, after its type. A
# variadic function's name is followed by " ...".
all=$(awk '/^EXTERN /{ d = $0; while (d !~ /;/ && (getline l) > 0) d = d " " l; print d }' "$header" |
       sed -E -e 's:/\*[^*]*\*/::g' -e 's/;.*//' |
       awk '/\(/ { if (match($0, /\(\s*\*\s*[A-Za-z_][A-Za-z0-9_]*\s*\)/))
                     d = substr($0, RSTART, RLENGTH)
                   else { d = $0; sub(/\(.*/, "", d) }
                   gsub(/[()*]/, " ", d); n = split(d, w, " ")
                   print w[n] (index($0, "...") ? " ..." : ""); next }
            { d = $0; gsub(/\[[^]]*\]|\*/, " ", d); n = split(d, w, ",")
              m = split(w[1], first, " "); print first[m]
              for (i = 2; i <= n; i++) { gsub(/ /, "", w[i]); print w[i] } }' |
       grep -E '^[A-Za-z_][A-Za-z0-9_]*( \.\.\.)?$' | sort -u)
list=$(awk '{ print $1 }' <<<"$all" | sort -u)
[ -n "$list" ] || { echo "pd_api_names.sh: no EXTERN declarations in $2" >&2; exit 1; }
sed 's/.*/static_assert(sizeof(\&&) != 0);/' <<<"$list" > "$check"
{ echo "$list"; grep -E '^[A-Za-z_]' "$bridge" | awk '{ print $1 }'; } | sort -u |
  sed 's/.*/"&",/' > "$names"
awk '$2 == "..." { print "\"_" $1 "\"," }' <<<"$all" > "$variadic"
