#!/usr/bin/env bash
# Assembles the package folder (default dist/): the deliverables and the
# Linux modules of every object in objects.txt, the example patches with what
# they render, a reference page per object, and a README saying what runs
# where. Builds what it ships first (the runner and the modules on Linux, the
# deliverables of both cross builds), installing missing Debian packages; the
# build folders' settings are left as they were.
#   scripts/package.sh [DIST]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
linux=${BUILD_DIR:-$root/build}
objects=$root/scripts/objects.sh

mapfile -t windows < <("$objects" windows)
mapfile -t macos < <("$objects" macos)
mapfile -t every < <("$objects")

BUILD_DIR=$linux MX_TARGETS="mxhost mx_externals" "$root/scripts/build.sh" >/dev/null
BUILD_DIR=$root/build-windows MX_TARGETS="$("$objects" --targets windows)" \
  "$root/scripts/cross.sh" windows >/dev/null
BUILD_DIR=$root/build-macos MX_TARGETS="$("$objects" --targets macos)" \
  "$root/scripts/cross.sh" macos >/dev/null

rm -rf "$dist"
mkdir -p "$dist/externals/linux" "$dist/help" "$dist/docs"
for class in "${windows[@]}"; do
  cp "$root/build-windows/externals/$class.mxe64" "$dist/externals/"
done
for class in "${macos[@]}"; do
  cp -R "$root/build-macos/externals/$class.mxo" "$dist/externals/"
done
for class in "${every[@]}"; do
  cp "$linux/externals/$class.so" "$dist/externals/linux/"
done

cp "$root"/examples/*.mxs "$dist/help/"
BUILD_DIR=$linux "$root/scripts/examples.sh" "$dist/help" >/dev/null

cp "$root"/docs/reference/*.md "$dist/docs/"
cp "$root/platform/package/README.md" "$dist/README.md"
echo "package assembled in $dist:"
(cd "$dist" && find . -maxdepth 2 | sort | sed 's|^\./||' | grep -v '^\.$')
