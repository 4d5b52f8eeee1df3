#!/usr/bin/env bash
# Assembles the package folder (default dist/), one folder per kind of user:
#   pd/            the Pd library folder mx and its deken archive
#   runner/        mxhost, the host libraries and the Linux modules, relocatable
#                  (bin/ lib/ externals/), and the example scripts with what
#                  they render
#   host-formats/  the deliverables in the original host's formats:
#                  windows/externals/ (the .mxe64 files), macos/externals/ (the
#                  .mxo bundles), windows/for-wine-here-never-copy-into-the-host/
#                  (this project's MaxAPI.dll, MaxAudio.dll and mxhost.exe, to
#                  try them under wine) and source/ (what builds them)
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

# The licence of everything in the package.
cp "$root/LICENSE" "$dist/"

# Pd users: the library folder and its deken archive with its companions (its
# SHA-256 and its object list), as the build made them.
mkdir -p "$dist/pd"
cp -R "$linux/pd-lib/mx" "$dist/pd/"
cp "$linux"/pd-lib/*.dek "$linux"/pd-lib/*.dek.sha256 "$linux"/pd-lib/*.dek.txt "$dist/pd/"

# Runner users: installed with run paths relative to the files themselves.
cmake --install "$linux" --component runner --prefix "$dist/runner" >/dev/null
cp "$root/tools/mxhost/README.md" "$dist/runner/mxhost.md"
mkdir -p "$dist/runner/examples"
cp "$root"/examples/*.mxs "$dist/runner/examples/"
BUILD_DIR=$linux "$root/scripts/examples.sh" "$dist/runner/examples" >/dev/null

# Host-format builds. The externals sit in folders of their own (run here;
# rebuilt against the vendor's kit for the real host); this project's
# MaxAPI.dll and MaxAudio.dll, which
# carry the names of the host's own libraries, sit apart with the Windows
# runner, in a folder whose name says never to copy it into the host.
formats=$dist/host-formats
wine_folder=$formats/windows/for-wine-here-never-copy-into-the-host
mkdir -p "$formats/windows/externals" "$formats/macos/externals" "$wine_folder"
for class in "${windows[@]}"; do
  cp "$root/build-windows/externals/$class.mxe64" "$formats/windows/externals/"
  # The Windows runner writes text recordings only (no libsndfile there): a
  # WAV recording becomes a text one, kept once where the script already
  # records the same outlet as text.
  sed -E 's/^(record .*)\.wav$/\1.txt/' "$root/examples/${class%\~}.mxs" |
    awk '!/^record / || !seen[$0]++' >"$wine_folder/${class%\~}.mxs"
done
cp "$root"/build-windows/bin/{MaxAPI.dll,MaxAudio.dll,mxhost.exe} "$wine_folder/"
cp "$root/platform/package/for-wine-here.txt" "$wine_folder/README.txt"
for class in "${macos[@]}"; do
  cp -R "$root/build-macos/externals/$class.mxo" "$formats/macos/externals/"
done
cp "$root/platform/package/host-formats.md" "$formats/README.md"
# The sources and build files they were built from: the checkout's tracked
# files as they are now.
mkdir -p "$formats/source"
git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -C "$formats/source" -xf -

# The reference pages; the examples' pictures are the ones just rendered.
mkdir -p "$dist/reference"
cp -R "$root"/docs/reference/. "$dist/reference/"
mkdir -p "$dist/reference/images/examples"
cp "$dist"/runner/examples/*.png "$dist/reference/images/examples/"

cp "$root/platform/package/README.md" "$dist/README.md"
echo "package assembled in $dist:"
(cd "$dist" && find . -maxdepth 2 | sort | sed 's|^\./||' | grep -v '^\.$')
