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

# cross_build NAME TOOLCHAIN [CMAKE_ARGS...]: the Pd modules alone, into build-pd-NAME/pd.
cross_build() {
  local name=$1 toolchain=$2
  local dir=${PD_CROSS_DIR:-$root}/build-pd-$name
  shift 2
  echo "pd: building the $name modules in $dir" >&2
  # An inherited library path would leak this machine's libraries into the link.
  (unset LIBRARY_PATH
   cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMX_PD_ONLY=ON \
         -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" "$@" >/dev/null
   cmake --build "$dir" -j "$(nproc)" --target mx_pd >&2)
}

more=()
for platform in "${platforms[@]}"; do
  cross=${PD_CROSS_DIR:-$root}/build-pd-$platform
  case $platform in
    linux-arm64)
      # With mxmacho for arm64, whose std::string of a Mac's arm64 libc++ is
      # built by clang from libc++'s headers.
      "$root/scripts/deps.sh" g++-aarch64-linux-gnu clang libc++-14-dev
      cross_build "$platform" platform/linux/aarch64.cmake ;;
    linux-arm)
      "$root/scripts/deps.sh" g++-arm-linux-gnueabihf
      cross_build "$platform" platform/linux/armhf.cmake ;;
    windows)
      "$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      cross_build "$platform" platform/windows/toolchain.cmake ;;
    macos)
      # One build per processor, joined into universal files.
      "$root/scripts/deps.sh" clang lld llvm libc++-14-dev
      cross_build macos-x86_64 platform/macos/toolchain.cmake -DMX_MACOS_ARCH=x86_64
      cross_build macos-arm64 platform/macos/toolchain.cmake -DMX_MACOS_ARCH=arm64
      mkdir -p "$cross/pd"
      for slice in "$cross-x86_64"/pd/*.d_fat; do
        name=$(basename "$slice")
        llvm-lipo-14 -create "$slice" "$cross-arm64/pd/$name" -output "$cross/pd/$name"
      done ;;
  esac
  more+=("$platform=$cross/pd")
done

echo "pd: building the library in $build" >&2
# The foreign Pds (and runners) of scripts/pd-test.sh are its own to set.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} -DMX_PD=ON \
      "-DMX_PD_MORE_PLATFORMS=$(IFS=';'; echo "${more[*]}")" -DMX_PD_FOREIGN_PDS= \
      -DMX_PD_FOREIGN_RUNNERS= -DMX_PD_MACOS_ARM64_PD= "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mx_pd_library
echo "Pd library in $build/pd-lib/mx: run  pd -path $build/pd-lib"
ls "$build"/pd-lib/*.dek
