#!/usr/bin/env bash
# Builds with clang and runs the whole test suite under AddressSanitizer +
# UndefinedBehaviorSanitizer, then under ThreadSanitizer. Any report fails.
# usage: scripts/sanitize.sh [asan|tsan]...   (default: both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan) flags=address,undefined ;;
    tsan) flags=thread ;;
    *) echo "unknown sanitizer set: $kind" >&2; exit 2 ;;
  esac
  build="$root/build-$kind"
  echo "== $kind: building in $build" >&2
  CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMX_SANITIZE=$flags -DMX_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
done
