#!/usr/bin/env bash
# Builds everything and runs every test. Arguments go to ctest, e.g. -L duvane
# (every test of duvane~) or -L kernel (ctest --print-labels lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
