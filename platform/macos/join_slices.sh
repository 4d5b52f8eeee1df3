#!/usr/bin/env bash
# Joins the bundles of one build per architecture into universal bundles:
# each OUT/<name>.mxo is the first folder's bundle (Info.plist, PkgInfo)
# whose binary holds every folder's slice, joined with llvm-lipo. A bundle
# missing from any folder is an error: a universal file lacks no slice.
# usage: join_slices.sh OUT SLICE_FOLDER...
set -euo pipefail
llvm=$(cat "$(dirname "$0")/../llvm-version")
out=$1
shift
lipo=$(command -v llvm-lipo-$llvm || command -v llvm-lipo)
mkdir -p "$out"
shopt -s nullglob
for bundle in "$1"/*.mxo; do
  name=$(basename "$bundle" .mxo)
  slices=()
  for folder in "$@"; do
    slice=$folder/$name.mxo/Contents/MacOS/$name
    [ -f "$slice" ] || { echo "join_slices.sh: $slice is missing" >&2; exit 1; }
    slices+=("$slice")
  done
  rm -rf "$out/$name.mxo.new"
  cp -R "$bundle" "$out/$name.mxo.new"
  "$lipo" -create "${slices[@]}" -output "$out/$name.mxo.new/Contents/MacOS/$name"
  rm -rf "$out/$name.mxo"
  mv "$out/$name.mxo.new" "$out/$name.mxo"
done
