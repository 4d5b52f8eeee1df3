#!/usr/bin/env bash
# Builds the Pure Data library: build/pd-lib/mx, the folder Pd users install
# (duvane~, moirels, tivok~ and selkin~, their help patches, listen~,
# mx-meta.pd, README.txt), and its deken archive beside it. Try it in place:
#   pd -path build/pd-lib
# then [declare -path mx] or [mx/duvane~] in a patch.
#   scripts/pd.sh                     this machine's modules (Linux x86-64)
#   scripts/pd.sh all                 every platform's modules in the one folder
#   scripts/pd.sh PLATFORM...         this machine's and these: linux-arm64,
#                                     linux-arm (32-bit, hard float), windows
#                                     (x86-64), macos (x86-64 and arm64)
# Another platform's modules are cross-built in build-pd-PLATFORM/ (a build
# of the Pd objects alone); the archive's name carries every platform's tag.
# Arguments after "--" go to cmake for this machine's build. The default
# build (scripts/build.sh) makes the same library, with this machine's
# modules or with the platforms last given here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
platforms=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    all) platforms+=(linux-arm64 linux-arm windows macos) ;;
    linux-arm64 | linux-arm | windows | macos) platforms+=("$1") ;;
    *) echo "pd.sh: unknown platform \"$1\" (linux-arm64, linux-arm, windows, macos, all)" >&2
       exit 2 ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && shift
"$root/scripts/deps.sh"

more=()
for platform in "${platforms[@]}"; do
  case $platform in
    linux-arm64) toolchain=platform/linux/aarch64.cmake packages=(g++-aarch64-linux-gnu) ;;
    linux-arm) toolchain=platform/linux/armhf.cmake packages=(g++-arm-linux-gnueabihf) ;;
    windows) toolchain=platform/windows/toolchain.cmake
             packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
    macos) toolchain=platform/macos/universal.cmake packages=(clang lld llvm libc++-14-dev) ;;
  esac
  "$root/scripts/deps.sh" "${packages[@]}"
  cross=${PD_CROSS_DIR:-$root}/build-pd-$platform
  echo "pd: building the $platform modules in $cross" >&2
  # An inherited library path would leak this machine's libraries into the link.
  (unset LIBRARY_PATH
   cmake -S "$root" -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMX_PD_ONLY=ON \
         -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" >/dev/null
   cmake --build "$cross" -j "$(nproc)" --target mx_pd)
  more+=("$platform=$cross/pd")
done

echo "pd: building the library in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DMX_PD=ON \
      "-DMX_PD_MORE_PLATFORMS=$(IFS=';'; echo "${more[*]}")" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mx_pd_library
echo "Pd library in $build/pd-lib/mx: run  pd -path $build/pd-lib"
ls "$build"/pd-lib/*.dek
