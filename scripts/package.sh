#!/usr/bin/env bash
# Assembles the package folder (default dist/): the four deliverables and the
# Linux modules, the example patches with what they render, a reference page
# per object, and a README saying what runs where. Builds what it needs first
# (the Linux build, both cross builds), installing missing Debian packages.
#   scripts/package.sh [DIST]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
linux=${BUILD_DIR:-$root/build}

BUILD_DIR=$linux "$root/scripts/build.sh" -DMX_BENCHMARKS=OFF >/dev/null
BUILD_DIR=$root/build-windows "$root/scripts/cross.sh" windows >/dev/null
BUILD_DIR=$root/build-macos "$root/scripts/cross.sh" macos >/dev/null

rm -rf "$dist"
mkdir -p "$dist/externals/linux" "$dist/help" "$dist/docs"
cp "$root/build-windows/externals/duvane~.mxe64" "$dist/externals/"
for b in moirels tivok~ selkin~; do
  cp -R "$root/build-macos/externals/$b.mxo" "$dist/externals/"
done
for m in duvane~ moirels tivok~ selkin~; do
  cp "$linux/externals/$m.so" "$dist/externals/linux/"
done

cp "$root"/examples/*.mxs "$dist/help/"
BUILD_DIR=$linux "$root/scripts/examples.sh" "$dist/help" >/dev/null

cp "$root"/docs/reference/*.md "$dist/docs/"
cp "$root/platform/package/README.md" "$dist/README.md"
echo "package assembled in $dist:"
(cd "$dist" && find . -maxdepth 2 | sort | sed 's|^\./||' | grep -v '^\.$')
