#!/usr/bin/env bash
# Builds the Pure Data objects: build/pd/<class>.pd_linux for every object
# whose formats in objects.txt include pd, with their help patches beside
# them. Open Pd with that folder on its search path:  pd -path build/pd
# Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DMX_PD=ON "$@" \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target mx_pd
echo "Pd objects in $build/pd: run  pd -path $build/pd"
