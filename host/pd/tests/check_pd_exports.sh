#!/usr/bin/env bash
# Every Pd module exports only its set-up function: the class name with "~"
# spelled "_tilde", then "_setup". Nothing of the bridge or the external
# (its entry included) is visible to Pd or to other modules.
# usage: check_pd_exports.sh MODULE...   (CLASS.EXTENSION each)
set -u
status=0
for module in "$@"; do
  name=$(basename "$module")
  name=${name%.*}
  expected="${name//\~/_tilde}_setup"
  exports=$(nm -D --defined-only "$module" | awk '$2 ~ /[TWDBRVu]/ {print $3}' | sort -u)
  if [ "$exports" = "$expected" ]; then
    echo "ok   $name exports only $expected"
  else
    echo "FAIL $name exports: $(echo $exports) (expected $expected)"; status=1
  fi
done
exit $status
