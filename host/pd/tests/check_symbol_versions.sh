#!/usr/bin/env bash
# Each Linux module asks the system for no newer symbol version than the
# oldest system the library names (platform/debian-pds.txt: Debian 11, Raspberry
# Pi OS Bullseye, whose glibc is 2.31 and whose libstdc++ (GCC 10) gives
# GLIBCXX_3.4.28 and CXXABI_1.3.12 at most). A module importing a newer one
# does not load there ("version `GLIBCXX_3.4.29' not found").
# usage: check_symbol_versions.sh MODULE...
set -u
[ $# -gt 0 ] || { echo "usage: check_symbol_versions.sh MODULE..."; exit 2; }
# The oldest release's line of platform/debian-pds.txt gives the ceiling.
releases=$(dirname "$0")/../../../scripts/debian-pds.sh
oldest=$("$releases" --oldest) || exit 2
debian=$("$releases" --get "$oldest" debian) || exit 2
ceiling=$("$releases" --get "$oldest" ceiling) || exit 2
[ "$ceiling" != - ] || { echo "FAIL platform/debian-pds.txt: the oldest release ($oldest) names no ceiling"; exit 2; }
status=0
for module in "$@"; do
  # objdump -T: one line per dynamic symbol, an import's version in
  # parentheses before its name, e.g. "(GLIBCXX_3.4.29) _ZSt28...".
  listing=$(objdump -T "$module") || { echo "FAIL $module: objdump cannot read it"; status=1; continue; }
  newer=$(awk -v ceiling_list="$ceiling" '
    # 1 when version A (dotted numbers) is above B.
    function above(a, b,   x, y, n, i) {
      n = split(a, x, "."); split(b, y, ".")
      for (i = 1; i <= n || i in y; i++) {
        if (x[i] + 0 > y[i] + 0) return 1
        if (x[i] + 0 < y[i] + 0) return 0
      }
      return 0
    }
    # The ceiling: "GLIBC_2.31 GLIBCXX_3.4.28 ..." -> ceiling["GLIBC"] = "2.31", ...
    BEGIN {
      n = split(ceiling_list, versions, " ")
      for (i = 1; i <= n; i++) {
        library = versions[i]; sub(/_.*/, "", library)
        number = versions[i]; sub(/^[A-Z]+_/, "", number)
        ceiling[library] = number
      }
    }
    match($0, /\((GLIBC|GLIBCXX|CXXABI)_[0-9.]+\)/) {
      version = substr($0, RSTART + 1, RLENGTH - 2)
      library = version; sub(/_.*/, "", library)
      number = version; sub(/^[A-Z]+_/, "", number)
      if (above(number, ceiling[library])) print version, $NF
    }' <<<"$listing")
  if [ -n "$newer" ]; then
    echo "FAIL $(basename "$module") needs newer symbol versions than Debian $debian's:"
    echo "$newer"
    status=1
  else
    echo "ok   $(basename "$module")"
  fi
done
exit $status
