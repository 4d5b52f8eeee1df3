#!/usr/bin/env bash
# Builds the Pure Data library: build/pd-lib/mx, the folder Pd users install
# (duvane~, moirels, tivok~ and selkin~, their help patches, listen~,
# mx-meta.pd, README.txt), and its deken archive beside it. Try it in place:
#   pd -path build/pd-lib
# then [declare -path mx] or [mx/duvane~] in a patch. Extra arguments go to cmake.
# The default build (scripts/build.sh) makes the same library along with
# everything else; this builds that one target, with MX_PD turned on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DMX_PD=ON "$@" \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target mx_pd_library
echo "Pd library in $build/pd-lib/mx: run  pd -path $build/pd-lib"
