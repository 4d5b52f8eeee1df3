#!/usr/bin/env bash
# Each Linux module asks the system for no newer symbol version than the
# oldest system the library names (platform/baseline.txt: Debian 11, Raspberry
# Pi OS Bullseye, whose glibc is 2.31 and whose libstdc++ (GCC 10) gives
# GLIBCXX_3.4.28 and CXXABI_1.3.12 at most). A module importing a newer one
# does not load there ("version `GLIBCXX_3.4.29' not found").
# usage: check_symbol_versions.sh MODULE...
set -u
[ $# -gt 0 ] || { echo "usage: check_symbol_versions.sh MODULE..."; exit 2; }
baseline=$(dirname "$0")/../../../platform/baseline.txt
ceiling() { awk -v key="$1" '$1 == key { print $2 }' "$baseline"; }
debian=$(ceiling debian) glibc=$(ceiling GLIBC) glibcxx=$(ceiling GLIBCXX) cxxabi=$(ceiling CXXABI)
[ -n "$debian" ] && [ -n "$glibc" ] && [ -n "$glibcxx" ] && [ -n "$cxxabi" ] ||
  { echo "FAIL $baseline names no debian, GLIBC, GLIBCXX or CXXABI line"; exit 2; }
status=0
for module in "$@"; do
  # objdump -T: one line per dynamic symbol, an import's version in
  # parentheses before its name, e.g. "(GLIBCXX_3.4.29) _ZSt28...".
  listing=$(objdump -T "$module") || { echo "FAIL $module: objdump cannot read it"; status=1; continue; }
  newer=$(awk -v glibc="$glibc" -v glibcxx="$glibcxx" -v cxxabi="$cxxabi" '
    # 1 when version A (dotted numbers) is above B.
    function above(a, b,   x, y, n, i) {
      n = split(a, x, "."); split(b, y, ".")
      for (i = 1; i <= n || i in y; i++) {
        if (x[i] + 0 > y[i] + 0) return 1
        if (x[i] + 0 < y[i] + 0) return 0
      }
      return 0
    }
    BEGIN { ceiling["GLIBC"] = glibc; ceiling["GLIBCXX"] = glibcxx; ceiling["CXXABI"] = cxxabi }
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
