#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes every
# external of objects.txt through the host for a bounded time, shared between
# them, each from its own kept corpus (fuzz/corpus/TARGET; an object without
# one starts from nothing); then the Mach-O reader (fuzz_macho, from
# fuzz/macho-corpus) for a third of that time.
# New inputs go to a scratch folder; an input that breaks a bound is saved
# under build-fuzz/ and fails the run (keep it in fuzz/regressions/TARGET/).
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
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/macho"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mapfile -t classes < <("$root/scripts/objects.sh")
each=$(( (seconds + ${#classes[@]} - 1) / ${#classes[@]} ))
for class in "${classes[@]}"; do
  target=${class%\~}
  echo "fuzz: $class for $each s" >&2
  mkdir -p "$scratch/$target"
  kept=()
  for dir in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
    [ -d "$dir" ] && kept+=("$dir")
  done
  MX_FUZZ_CLASS=$class "$build/fuzz/fuzz_externals" -max_total_time="$each" -seed="${MX_FUZZ_SEED:-1}" \
    -max_len=256 -timeout=10 -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$scratch/$target" "${kept[@]}"
done
"$build/fuzz/fuzz_macho" -max_total_time="$(( (seconds + 2) / 3 ))" -seed="${MX_FUZZ_SEED:-1}" -max_len=16384 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$build/macho-" "$scratch/macho" "$root/fuzz/macho-corpus"
echo "fuzz: $(( ${#classes[@]} + 1 )) passed, 0 failed"
