#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes all four
# externals through the host for a bounded time, starting from the kept corpus;
# then the Mach-O reader (fuzz_macho, from fuzz/macho-corpus) for a third of
# that time.
# New inputs go to a scratch folder; an input that breaks a bound is saved
# under build-fuzz/ and fails the run (keep it in fuzz/regressions/).
# usage: scripts/fuzz.sh [SECONDS]   (default 90)
# The seed is fixed (MX_FUZZ_SEED, default 1) so that a run is repeatable and
# CI explores the same inputs from the same corpus; set another to explore.
# Inputs are at most 256 bytes: a session of up to 64 operations; the
# reader's at most 16 KiB (its seeds are small bundles, built by macho_seeds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-90}
build="$root/build-fuzz"
"$root/scripts/deps.sh"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMX_SANITIZE=address,undefined -DMX_FUZZ=ON -DMX_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_externals --target fuzz_macho
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/host" "$scratch/macho"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/fuzz_externals" -max_total_time="$seconds" -seed="${MX_FUZZ_SEED:-1}" -max_len=256 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$build/" "$scratch/host" "$root/fuzz/corpus" "$root/fuzz/regressions"
"$build/fuzz/fuzz_macho" -max_total_time="$(( (seconds + 2) / 3 ))" -seed="${MX_FUZZ_SEED:-1}" -max_len=16384 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/macho-" "$scratch/macho" "$root/fuzz/macho-corpus"
echo "fuzz: 2 passed, 0 failed"
