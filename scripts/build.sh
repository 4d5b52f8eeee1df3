#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default: build) through
# the preset "default" (CMakePresets.json), which sets every option of the
# build: nothing an earlier configure of the tree set survives.
# Extra arguments go to cmake, e.g. -DMX_BENCHMARKS=OFF.
# MX_TARGETS="mxhost mx_externals" builds those targets alone (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
echo "build: configuring $build" >&2
(cd "$root" && cmake --preset default -B "$build" ${BUILD_TYPE:+"-DCMAKE_BUILD_TYPE=$BUILD_TYPE"} "$@" >/dev/null)
targets=()
for t in ${MX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
