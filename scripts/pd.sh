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
# Where platforms.txt's floats field names 64, the double-precision (Pd64)
# modules are built too, in build-pd-PLATFORM-64/, this machine's included.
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

# cross_build NAME TOOLCHAIN [CMAKE_ARGS...]: the Pd modules alone, into
# build-pd-NAME/pd; TOOLCHAIN "-" for this machine's (its double-precision
# modules).
cross_build() {
  local name=$1 toolchain=$2
  local dir=${PD_CROSS_DIR:-$root}/build-pd-$name
  shift 2
  echo "pd: building the $name modules in $dir" >&2
  local toolchain_arg=()
  [ "$toolchain" != - ] && toolchain_arg=(-DCMAKE_TOOLCHAIN_FILE="$root/$toolchain")
  # An inherited library path would leak this machine's libraries into the link.
  (unset LIBRARY_PATH
   cd "$root"
   cmake --preset pd-cross -B "$dir" "${toolchain_arg[@]}" "$@" >/dev/null
   cmake --build "$dir" -j "$(nproc)" --target mx_pd >&2)
}

# build_modules PLATFORM FLOATSIZE: that platform's modules of that float
# size, into build-pd-PLATFORM/pd (32) or build-pd-PLATFORM-64/pd (64).
build_modules() {
  local platform=$1 floats=$2 name=$1 extension
  extension=$(platform_field "$platform" extension)
  if [ "$floats" = 64 ]; then name=$platform-64 extension=$(platform_field "$platform" extension_64); fi
  local cross=${PD_CROSS_DIR:-$root}/build-pd-$name
  local toolchain triplet
  toolchain=$(platform_field "$platform" toolchain)
  triplet=$(platform_field "$platform" triplet)
  local options=(-DMX_PD_FLOATSIZE="$floats")
  case $(platform_field "$platform" system) in
    linux)
      local packages=("g++-$triplet")
      # The arm64 build also makes mxmacho, whose std::string of a Mac's
      # arm64 libc++ is built by clang from libc++'s headers.
      if [ "$(platform_field "$platform" cpu)" = arm64 ]; then packages+=(clang "libc++-$llvm-dev"); fi
      [ "$toolchain" = - ] && packages=()
      "$root/scripts/deps.sh" "${packages[@]}"
      cross_build "$name" "$toolchain" "${options[@]}" ;;
    windows)
      "$root/scripts/deps.sh" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      cross_build "$name" "$toolchain" "${options[@]}" ;;
    darwin)
      # One build per processor, joined into universal files.
      "$root/scripts/deps.sh" clang lld llvm "libc++-$llvm-dev"
      local slices=() target arch slice s module inputs
      for target in ${triplet//,/ }; do
        arch=${target%%-*}
        cross_build "$name-$arch" "$toolchain" "${options[@]}" -DMX_MACOS_ARCH="$arch"
        slices+=("$cross-$arch")
      done
      mkdir -p "$cross/pd"
      for slice in "${slices[0]}"/pd/*"$extension"; do
        module=$(basename "$slice")
        inputs=()
        for s in "${slices[@]}"; do inputs+=("$s/pd/$module"); done
        "llvm-lipo-$llvm" -create "${inputs[@]}" -output "$cross/pd/$module"
      done ;;
  esac
  if [ "$floats" = 64 ]; then more64+=("$platform=$cross/pd"); else more+=("$platform=$cross/pd"); fi
}

# This machine's platform: the table's line built without a toolchain file.
native=""
for platform in $("$root/scripts/platforms.sh"); do
  [ "$(platform_field "$platform" toolchain)" = - ] && { native=$platform; break; }
done
more=() more64=()
for platform in "$native" "${platforms[@]}"; do
  for floats in $(platform_field "$platform" floats | tr , ' '); do
    # This machine's 32-bit modules are the library build's own.
    [ "$platform" = "$native" ] && [ "$floats" = 32 ] && continue
    build_modules "$platform" "$floats"
  done
done

echo "pd: building the library in $build" >&2
(cd "$root" &&
   cmake --preset default -B "$build" ${BUILD_TYPE:+"-DCMAKE_BUILD_TYPE=$BUILD_TYPE"} \
         "-DMX_PD_MORE_PLATFORMS=$(IFS=';'; echo "${more[*]}")" \
         "-DMX_PD_MORE_PLATFORMS_64=$(IFS=';'; echo "${more64[*]}")" "$@" >/dev/null)
cmake --build "$build" -j "$(nproc)" --target mx_pd_library
echo "Pd library in $build/pd-lib/mx: run  pd -path $build/pd-lib"
ls "$build"/pd-lib/*.dek
