#!/usr/bin/env bash
# Every object from each x86-64 build of it, side by side in one run, on the
# same work (bench/bundle_bench.cpp): the Linux modules (GCC, as shipped),
# the Linux modules built with clang (the compiler of the macOS bundles, as a
# reference), and the macOS bundles' x86-64 slices through the host's Mach-O
# loader. One benchmark program loads each build's folder in turn
# (MX_BENCH_MODULE_DIR), in rounds, so that the machine's load falls on all
# three alike; the table gives each build's fastest CPU time and its ratio to
# the fastest build of the same object.
#   bench/compilers.sh [ROUNDS]   (default 3)
# Not a test: figures depend on the machine and its load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
llvm=$(cat "$root/platform/llvm-version")
rounds=${1:-3}
build=${BUILD_DIR:-$root/build}
clang_build=${CLANG_BUILD_DIR:-$root/build-clang}
BUILD_TYPE=Release BUILD_DIR=$build MX_TARGETS="bench_linux_modules mx_externals" \
  "$root/scripts/build.sh" -DMX_BENCHMARKS=ON >&2
CXX=clang++-$llvm BUILD_TYPE=Release BUILD_DIR=$clang_build MX_TARGETS=mx_externals \
  "$root/scripts/build.sh" -DMX_BENCHMARKS=OFF -DMX_PD=OFF >&2
MX_TARGETS="$("$root/scripts/objects.sh" --targets macos)" "$root/scripts/cross.sh" macos >&2

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(($(nproc) - 1))")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kinds=(gcc clang bundle)
folders=("$build/externals" "$clang_build/externals" "$root/build-macos/externals")
for round in $(seq "$rounds"); do
  for i in "${!kinds[@]}"; do
    echo "compilers: round $round, ${kinds[$i]}" >&2
    MX_BENCH_MODULE_DIR=${folders[$i]} "${pin[@]}" "$build/bench/bench_linux_modules" \
      --benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
      awk -F, -v kind="${kinds[$i]}" 'NR > 1 && $1 !~ /_(mean|median|stddev|cv|min)"?$/ {
        gsub(/"/, "", $1); print $1, kind, $4, $5 }' >>"$work/times"
  done
done
# name kind cpu_time unit -> the fastest of each, then the table.
awk '
  { key = $1 SUBSEP $2; if (!(key in best) || $3 < best[key]) best[key] = $3; unit[$1] = $4
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  END {
    printf "%-22s %12s %12s %12s   %s\n", "benchmark (CPU time)", "gcc .so", "clang .so", "bundle", "ratio to the fastest"
    for (i = 1; i <= n; i++) {
      b = order[i]; f = best[b, "gcc"]
      if (best[b, "clang"] < f) f = best[b, "clang"]
      if (best[b, "bundle"] < f) f = best[b, "bundle"]
      printf "%-22s %9.1f %-2s %9.1f %-2s %9.1f %-2s   %.2f %.2f %.2f\n", b,
        best[b, "gcc"], unit[b], best[b, "clang"], unit[b], best[b, "bundle"], unit[b],
        best[b, "gcc"] / f, best[b, "clang"] / f, best[b, "bundle"] / f
    }
  }' "$work/times"
