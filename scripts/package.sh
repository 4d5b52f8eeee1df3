#!/usr/bin/env bash
# Assembles the package folder (default dist/), one folder per kind of user:
#   pd/            the Pd library folder mx and its deken archive
#   runner/        mxhost, the host libraries and the Linux modules, relocatable
#                  (bin/ lib/ externals/), and the example scripts with what
#                  they render
#   host-formats/  the deliverables in the original host's formats: windows/
#                  (duvane~.mxe64 with MaxAPI.dll, MaxAudio.dll and mxhost.exe
#                  to try it under wine) and macos/ (the .mxo bundles)
#   reference/     a page per object, with its help patch's pictures and the
#                  examples' pictures
# and a README saying which folder is for whom. It builds what it ships and
# nothing else: the Linux targets it packages in build/, the deliverables'
# targets in build-windows/ and build-macos/, and the Pd modules of the
# other platforms in build-pd-*/, with the settings the build scripts always
# use (the one option of the developer's build it sets is the Pd library's
# list of platforms: all of them).
# Installs missing Debian packages first.
#   scripts/package.sh [DIST]
# scripts/check-dist.sh DIST tests the result as a user would.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
linux=${BUILD_DIR:-$root/build}
objects=$root/scripts/objects.sh

mapfile -t windows < <("$objects" windows)
mapfile -t macos < <("$objects" macos)

echo "package: building the runner and the modules in $linux" >&2
BUILD_DIR=$linux MX_TARGETS="mxhost mx_externals" "$root/scripts/build.sh" >&2
# The Pd library with every platform's modules (their builds in build-pd-*;
# $linux's library then holds them all).
echo "package: building the Pd library for every platform in $linux" >&2
BUILD_DIR=$linux "$root/scripts/pd.sh" all >&2
echo "package: building the Windows deliverables and runner in build-windows" >&2
BUILD_DIR=$root/build-windows \
  MX_TARGETS="$("$objects" --targets windows) maxapi maxaudio mxhost" \
  "$root/scripts/cross.sh" windows >&2
echo "package: building the macOS bundles in build-macos" >&2
BUILD_DIR=$root/build-macos MX_TARGETS="$("$objects" --targets macos)" \
  "$root/scripts/cross.sh" macos >&2

rm -rf "$dist"
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

# Pd users: the library folder and its deken archive, as the build made them.
mkdir -p "$dist/pd"
cp -R "$linux/pd-lib/mx" "$dist/pd/"
cp "$linux"/pd-lib/*.dek "$linux"/pd-lib/*.dek.sha256 "$dist/pd/"

# Runner users: installed with run paths relative to the files themselves.
cmake --install "$linux" --component runner --prefix "$dist/runner" >/dev/null
cp "$root/tools/mxhost/README.md" "$dist/runner/mxhost.md"
mkdir -p "$dist/runner/examples"
cp "$root"/examples/*.mxs "$dist/runner/examples/"
BUILD_DIR=$linux "$root/scripts/examples.sh" "$dist/runner/examples" >/dev/null

# Host-format builds, with what it takes to try the Windows one under wine.
mkdir -p "$dist/host-formats/windows" "$dist/host-formats/macos"
for class in "${windows[@]}"; do
  cp "$root/build-windows/externals/$class.mxe64" "$dist/host-formats/windows/"
  # The Windows runner writes text recordings only (no libsndfile there).
  sed -E 's/^(record .*)\.wav$/\1.txt/' "$root/examples/${class%\~}.mxs" \
    >"$dist/host-formats/windows/${class%\~}.mxs"
done
cp "$root"/build-windows/bin/{MaxAPI.dll,MaxAudio.dll,mxhost.exe} "$dist/host-formats/windows/"
for class in "${macos[@]}"; do
  cp -R "$root/build-macos/externals/$class.mxo" "$dist/host-formats/macos/"
done
cp "$root/platform/package/host-formats.md" "$dist/host-formats/README.md"

# The reference pages; the examples' pictures are the ones just rendered.
mkdir -p "$dist/reference"
cp -R "$root"/docs/reference/. "$dist/reference/"
mkdir -p "$dist/reference/images/examples"
cp "$dist"/runner/examples/*.png "$dist/reference/images/examples/"

cp "$root/platform/package/README.md" "$dist/README.md"
echo "package assembled in $dist:"
(cd "$dist" && find . -maxdepth 2 | sort | sed 's|^\./||' | grep -v '^\.$')
