#!/usr/bin/env bash
# Builds (Release) and runs every benchmark: the host's message dispatch, each
# external's kernels and host paths, and mxhost rendering each example.
# Not part of the tests: figures depend on the machine and its load.
#   scripts/bench.sh [FILTER]   (a regular expression over benchmark names)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
filter=${1:-.}
BUILD_TYPE=Release BUILD_DIR=$build "$root/scripts/build.sh" -DMX_BENCHMARKS=ON >/dev/null
# Each program stays on one processor: on a shared machine, being moved
# between processors mid-run changes figures by up to 2x.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
for program in "$build"/bench/bench_*; do
  bench=${program##*/bench_}
  echo "== bench_$bench"
  args=(--benchmark_filter="$filter")
  if [ "$bench" = selkin ]; then
    # Its blocks take a few nanoseconds: report the least disturbed of several
    # repetitions (min) beside the median.
    args+=(--benchmark_min_time=0.1 --benchmark_repetitions=9 --benchmark_report_aggregates_only=true)
  else
    args+=(--benchmark_min_time=0.2)
  fi
  "${pin[@]}" "$program" "${args[@]}"
done
if [ -x "$build/bench/bench_macos_bundles" ]; then
  # The macOS bundles through the host's Mach-O loader, beside the Linux
  # modules on the same work (CPU time is the figure to compare).
  "$root/scripts/cross.sh" macos >/dev/null
  for bench in linux_modules macos_bundles; do
    echo "== bench_$bench"
    "${pin[@]}" "$build/bench/bench_$bench" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  done
fi
echo "== mxhost: each example"
for script in "$root"/examples/*.mxs; do
  out=$(mktemp -d)
  "${pin[@]}" "$build/bin/mxhost" --stats -o "$out" "$script" 2>&1 >/dev/null | sed "s|^|$(basename "$script"): |"
  rm -rf "$out"
done
