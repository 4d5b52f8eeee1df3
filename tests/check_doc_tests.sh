#!/usr/bin/env bash
# Every test a document names (as `Suite.Case`) exists in the sources, so a
# table that says "checked by" stays true when tests are renamed.
# usage: check_doc_tests.sh ROOT DOC...
set -u
root=$1
shift
status=0
for doc in "$@"; do
  for name in $(grep -oE '`[A-Z][A-Za-z0-9]*\.[A-Z][A-Za-z0-9]*`' "$doc" | tr -d '`' | sort -u); do
    suite=${name%%.*} case=${name#*.}
    if ! grep -rqE "TEST(_F|_P)?\($suite, *$case\)" "$root" --include='*.cpp'; then
      echo "FAIL $(basename "$doc") names $name, which no test defines"
      status=1
    fi
  done
done
[ $status = 0 ] && echo "ok   every test named in $* exists"
exit $status
