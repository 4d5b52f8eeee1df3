#!/usr/bin/env bash
# The web runner (under Node) against this machine's native runner: every
# example, at the default settings and with 32 samples per vector in place,
# and every Pd comparison scenario with its runner options (from
# host/pd/tests/CMakeLists.txt), must print the same text and write the same
# files, byte for byte. The web build writes no WAV files: each WAV
# recording is made a text recording (every sample in full double
# precision) in both runs. Where a script makes tivok~, its noise table comes
# from the C library's rand(), musl's in the web build, another sequence than
# glibc's: a recording that differs there is reported with the number of
# samples that differ, not failed, once the web runner gives the same
# samples on a second run. A scenario that reads a WAV file is left out
# (named in the output).
# usage: same_output.sh NATIVE_RUNNER WEB_RUNNER   (WEB_RUNNER: bin/mxhost-node)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
for runner in "$1" "$2"; do
  [ -x "$runner" ] || { echo "FAIL no runner $runner (build it first: scripts/web.sh builds both)"; exit 1; }
done
native=$(realpath "$1") web=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render RUNNER OUT SCRIPT OPTIONS...: what the runner prints and writes, in OUT.
render() {
  local runner=$1 out=$2 script=$3
  shift 3
  mkdir -p "$out"
  (cd "$(dirname "$script")" && "$runner" "$@" -o "$out" "$(basename "$script")" \
     >"$out/stdout.txt" 2>"$out/stderr.txt") || echo "exit status $?" >>"$out/stderr.txt"
}

status=0
# compare LABEL SCRIPT OPTIONS...
compare() {
  local label=$1 script=$2
  shift 2
  local tag
  tag=$(tr -c 'a-zA-Z0-9\n' _ <<<"$label")
  render "$native" "$work/native/$tag" "$script" "$@"
  render "$web" "$work/web/$tag" "$script" "$@"
  local files
  files=$(cd "$work/native/$tag" && find . -type f | sort)
  if [ "$files" != "$(cd "$work/web/$tag" && find . -type f | sort)" ]; then
    echo "FAIL $label: the runners wrote different files"
    diff <(cd "$work/native/$tag" && find . -type f | sort) <(cd "$work/web/$tag" && find . -type f | sort) || true
    status=1
    return
  fi
  local f differ="" noise=""
  while IFS= read -r f; do
    cmp -s "$work/native/$tag/$f" "$work/web/$tag/$f" && continue
    if [[ $f == *.txt && $f != ./std* ]] && grep -q '^new .* tivok~' "$script"; then
      render "$web" "$work/again/$tag" "$script" "$@"
      if cmp -s "$work/web/$tag/$f" "$work/again/$tag/$f" &&
         [ "$(wc -l <"$work/native/$tag/$f")" = "$(wc -l <"$work/web/$tag/$f")" ]; then
        noise+=" ${f#./} ($(paste -d' ' "$work/native/$tag/$f" "$work/web/$tag/$f" |
                           awk '$1 != $2 { n++ } END { print n + 0 " of " NR }') samples)"
        continue
      fi
    fi
    differ+=" ${f#./}"
  done <<<"$files"
  if [ -n "$differ" ]; then
    echo "FAIL $label: differs in$differ"
    for f in $differ; do
      diff "$work/native/$tag/$f" "$work/web/$tag/$f" | head -6 || true
    done
    status=1
  elif [ -n "$noise" ]; then
    echo "ok   $label: identical but for rand()'s noise table in$noise"
  else
    echo "ok   $label: identical ($(echo "$files" | wc -l) files)"
  fi
}

# A copy of the script whose WAV recordings are text recordings.
as_text() {
  sed -E 's/^(record[[:space:]]+.*[[:space:]][^[:space:]]+)\.wav[[:space:]]*$/\1.wav.txt/' "$1" >"$2"
}

mkdir -p "$work/scripts"
for example in "$root"/examples/*.mxs; do
  name=$(basename "$example" .mxs)
  as_text "$example" "$work/scripts/$name.mxs"
  compare "example $name" "$work/scripts/$name.mxs"
  compare "example $name (--vectorsize 32 --inplace)" "$work/scripts/$name.mxs" --vectorsize 32 --inplace
done

# The Pd scenarios: mx_pd_case(NAME KIND [C_RAND] [--input SCRIPT] OPTIONS...).
while read -r name kind rest; do
  if [[ " $rest " == *" --input "* ]]; then
    echo "left out: Pd scenario $name (its input is a WAV file, which the web build cannot read)"
    continue
  fi
  options=${rest#C_RAND}
  options=${options# }
  as_text "$root/host/pd/tests/$name.mxs" "$work/scripts/pd-$name.mxs"
  # shellcheck disable=SC2086 # the options are words
  compare "Pd scenario $name${options:+ ($options)}" "$work/scripts/pd-$name.mxs" $options
done < <(sed -nE 's/^mx_pd_case\(([^)]*)\).*/\1/p' "$root/host/pd/tests/CMakeLists.txt")
exit $status
