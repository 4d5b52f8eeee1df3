#!/usr/bin/env bash
# Every example rendered by two builds of the runner and its modules (for
# instance x86-64 and 64-bit ARM under qemu-user) must give the same files,
# byte for byte: the printed output, the console, every recording, and beside
# each WAV recording (32-bit float) a text recording of the same outlet with
# every sample in full double precision. In a WAV file the time it was
# written (in its PEAK chunk) is left out of the comparison.
# Each example runs at the default settings and again with 32 samples per
# vector in place.
# usage: same_output.sh REFERENCE_BUILD OTHER_BUILD [OTHER_MODULES]
# (each build folder holds bin/mxhost and externals/; a runner of another
# architecture runs through platform/linux/qemu-run.sh). OTHER_MODULES, when
# given, is the folder the other runner loads its objects from instead of its
# externals/: the macOS bundles (build-macos/externals), whose slice for the
# runner's processor then runs through the host's Mach-O loader.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
reference=$(cd "$1" && pwd)
other=$(cd "$2" && pwd)
other_modules=$(cd "${3:-$other/externals}" && pwd)
run=$root/platform/linux/qemu-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render BUILD MODULES OUT SCRIPT OPTIONS...: the runner's files into OUT.
render() {
  local build=$1 modules=$2 out=$3 script=$4
  shift 4
  mkdir -p "$out"
  (cd "$out" && "$run" "$build/bin/mxhost" -p "$modules" "$@" -o "$out" "$script" \
     >"$out/stdout.txt" 2>"$out/stderr.txt") || echo "exit status $?" >>"$out/stderr.txt"
}

# same FILE FILE: equal bytes, but for the time in a WAV file's PEAK chunk
# (after "PEAK", its size and its version).
same() { cmp -s <(untimed "$1") <(untimed "$2"); }
untimed() {
  local at
  at=$(grep -obUa PEAK "$1" | head -1 | cut -d: -f1)
  case "$1" in
    *.wav) if [ -n "$at" ]; then
             head -c $((at + 12)) "$1"
             printf '\0\0\0\0'
             tail -c +$((at + 17)) "$1"
             return
           fi ;;
  esac
  cat "$1"
}

status=0
for example in "$root"/examples/*.mxs; do
  name=$(basename "$example" .mxs)
  # The example, with a text recording beside each WAV one.
  script=$work/$name.mxs
  sed -E 's/^(record[[:space:]]+.*[[:space:]])([^[:space:]]+)\.wav[[:space:]]*$/&\n\1\2.wav.txt/' \
    "$example" >"$script"
  for settings in "" "--vectorsize 32 --inplace"; do
    label=$name${settings:+ ($settings)}
    tag=$(tr -c 'a-z0-9\n' _ <<<"$settings")
    # shellcheck disable=SC2086 # the settings are words
    render "$reference" "$reference/externals" "$work/reference/$name$tag" "$script" $settings
    # shellcheck disable=SC2086
    render "$other" "$other_modules" "$work/other/$name$tag" "$script" $settings
    files=$(cd "$work/reference/$name$tag" && find . -type f | sort)
    if [ "$files" != "$(cd "$work/other/$name$tag" && find . -type f | sort)" ]; then
      echo "FAIL $label: the builds wrote different files"
      status=1
      continue
    fi
    differ=""
    while IFS= read -r f; do
      same "$work/reference/$name$tag/$f" "$work/other/$name$tag/$f" || differ+=" ${f#./}"
    done <<<"$files"
    if [ -n "$differ" ]; then
      echo "FAIL $label: differs in$differ"
      for f in $differ; do
        diff <(head -c 100000 "$work/reference/$name$tag/$f" | od -c | head -20) \
             <(head -c 100000 "$work/other/$name$tag/$f" | od -c | head -20) | head -8 || true
      done
      status=1
    else
      echo "ok   $label: $(wc -l <<<"$files") files identical:" $(sed 's|^\./||' <<<"$files")
    fi
  done
done
exit $status
