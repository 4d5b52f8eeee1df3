#!/usr/bin/env bash
# Builds the Pure Data library: build/pd-lib/mx, the folder Pd users install
# (duvane~, moirels, tivok~ and selkin~, their help patches, listen~,
# mx-meta.pd, README.txt), and its deken archive beside it. Try it in place:
#   pd -path build/pd-lib
# then [declare -path mx] or [mx/duvane~] in a patch.
#   scripts/pd.sh                     this machine's modules (Linux x86-64)
#   scripts/pd.sh all                 every released platform's modules in the
#                                     one folder (platforms.txt: those run in
#                                     a Pd before release)
#   scripts/pd.sh PLATFORM...         this machine's and these (platforms.txt,
#                                     scripts/platforms.sh --cross lists them)
# Another platform's modules are cross-built in build-pd-PLATFORM/ (a build
# of the Pd objects alone); the archive's name carries every platform's tag.
# Arguments after "--" go to cmake for this machine's build (scripts/pd-test.sh
# gives the Pds that run the tests so). Both builds go through presets
# (CMakePresets.json: pd-cross, default): the default build (scripts/build.sh)
# makes the same library with this machine's modules alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
platform_field() { "$root/scripts/platforms.sh" --get "$1" "$2"; }
# The one LLVM of the macOS builds and of mxmacho for arm64.
llvm=$(cat "$root/platform/llvm-version")
mapfile -t cross_platforms < <("$root/scripts/platforms.sh" --cross)
mapfile -t released < <("$root/scripts/platforms.sh" --released)
platforms=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ "$1" = all ]; then
    platforms+=("${released[@]}")
  elif [[ " ${cross_platforms[*]} " == *" $1 "* ]]; then
    platforms+=("$1")
  else
    echo "pd.sh: unknown platform \"$1\" (${cross_platforms[*]}, all)" >&2
    exit 2
  fi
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
   cd "$root"
   cmake --preset pd-cross -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" "$@" >/dev/null
   cmake --build "$dir" -j "$(nproc)" --target mx_pd >&2)
}

more=()
for platform in "${platforms[@]}"; do
  cross=${PD_CROSS_DIR:-$root}/build-pd-$platform
  toolchain=$(platform_field "$platform" toolchain)
  triplet=$(platform_field "$platform" triplet)
  case $(platform_field "$platform" system) in
    linux)
      packages=("g++-$triplet")
      # The arm64 build also makes mxmacho, whose std::string of a Mac's
      # arm64 libc++ is built by clang from libc++'s headers.
      if [ "$(platform_field "$platform" cpu)" = arm64 ]; then packages+=(clang "libc++-$llvm-dev"); fi
      "$root/scripts/deps.sh" "${packages[@]}"
      cross_build "$platform" "$toolchain" ;;
    windows)
      "$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      cross_build "$platform" "$toolchain" ;;
    darwin)
      # One build per processor, joined into universal files.
      "$root/scripts/deps.sh" clang lld llvm "libc++-$llvm-dev"
      slices=()
      for target in ${triplet//,/ }; do
        arch=${target%%-*}
        cross_build "$platform-$arch" "$toolchain" -DMX_MACOS_ARCH="$arch"
        slices+=("$cross-$arch")
      done
      mkdir -p "$cross/pd"
      for slice in "${slices[0]}"/pd/*"$(platform_field "$platform" extension)"; do
        name=$(basename "$slice")
        inputs=()
        for s in "${slices[@]}"; do inputs+=("$s/pd/$name"); done
        "llvm-lipo-$llvm" -create "${inputs[@]}" -output "$cross/pd/$name"
      done ;;
  esac
  more+=("$platform=$cross/pd")
done

echo "pd: building the library in $build" >&2
(cd "$root" &&
   cmake --preset default -B "$build" ${BUILD_TYPE:+"-DCMAKE_BUILD_TYPE=$BUILD_TYPE"} \
         "-DMX_PD_MORE_PLATFORMS=$(IFS=';'; echo "${more[*]}")" "$@" >/dev/null)
cmake --build "$build" -j "$(nproc)" --target mx_pd_library
echo "Pd library in $build/pd-lib/mx: run  pd -path $build/pd-lib"
ls "$build"/pd-lib/*.dek
