#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default: build).
# Extra arguments go to cmake, e.g. -DMX_SANITIZE=address,undefined.
# MX_TARGETS="mxhost mx_externals" builds those targets alone (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
echo "build: configuring $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} "$@" >/dev/null
targets=()
for t in ${MX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
