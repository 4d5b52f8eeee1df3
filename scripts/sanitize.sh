#!/usr/bin/env bash
# Builds with clang and runs the whole test suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, then under ThreadSanitizer. Any report fails.
# usage: scripts/sanitize.sh [asan|tsan]...   (default: both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
# Each set has its presets (CMakePresets.json): its tree build-asan or
# build-tsan, clang, and the sanitizers' options for the run.
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan | tsan) ;;
    *) echo "unknown sanitizer set: $kind (asan, tsan)" >&2; exit 2 ;;
  esac
  echo "== $kind: building in $root/build-$kind" >&2
  (cd "$root" && cmake --preset "$kind" >/dev/null && cmake --build --preset "$kind" &&
     ctest --preset "$kind" -j "$(nproc)")
done
