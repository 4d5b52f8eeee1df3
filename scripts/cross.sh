#!/usr/bin/env bash
# Builds the deliverables in their own systems' formats, from the same sources:
#   scripts/cross.sh windows [test]   64-bit Windows with mingw-w64 into build-windows/
#                                     ("test" also runs the test suite under wine)
#   scripts/cross.sh macos            universal macOS bundles (x86-64 and arm64 slices,
#                                     each architecture built in build-macos/slice-ARCH/)
#                                     into build-macos/externals/
#   scripts/cross.sh linux-arm64 [test]
#                                     64-bit ARM Linux into build-arm64/: the host, the
#                                     runner, the modules and the tests ("test" runs the
#                                     whole suite under qemu-user, the bundles' arm64
#                                     slices included, then compares every example's
#                                     files, from the modules and from the bundles, with
#                                     the x86-64 build's: tests/cross/same_output.sh)
# Installs what is missing from Debian's packages first (needs root or sudo then).
# Each tree is configured through its preset (CMakePresets.json: windows,
# macos-x86_64, macos-arm64, linux-arm64), which sets every option; BUILD_DIR
# moves the tree. Arguments after the target (and "test") go to cmake.
# MX_TARGETS="duvane ..." builds those targets alone (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
llvm=$(cat "$root/platform/llvm-version")
target=${1:-}
shift || true
run_tests=0
if [ "${1:-}" = test ]; then
  run_tests=1
  shift
fi

targets=()
for t in ${MX_TARGETS:-}; do targets+=(--target "$t"); done

install_missing() {
  "$root/scripts/deps.sh" "$@"
}

case "$target" in
  windows)
    build=${BUILD_DIR:-$root/build-windows}
    install_missing cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
                    libgtest-dev wine64
    (cd "$root" && cmake --preset windows -B "$build" "$@" >/dev/null)
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
    if [ $run_tests = 1 ]; then
      # One wine server for the whole run (wine-server.sh says why).
      export MX_WINEPREFIX=$build/wineprefix
      "$root/platform/windows/wine-server.sh" start "$MX_WINEPREFIX"
      status=0
      ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
      "$root/platform/windows/wine-server.sh" stop "$MX_WINEPREFIX"
      exit $status
    fi
    ;;
  macos)
    build=${BUILD_DIR:-$root/build-macos}
    install_missing cmake ninja-build clang lld llvm libc++-$llvm-dev
    # An inherited library path would leak Linux libraries into the link.
    unset LIBRARY_PATH
    # One build per architecture, then universal bundles from their slices.
    for arch in x86_64 arm64; do
      (cd "$root" && cmake --preset "macos-$arch" -B "$build/slice-$arch" "$@" >/dev/null)
      cmake --build "$build/slice-$arch" -j "$(nproc)" "${targets[@]}"
    done
    "$root/platform/macos/join_slices.sh" "$build/externals" \
      "$build/slice-x86_64/externals" "$build/slice-arm64/externals"
    ;;
  linux-arm64)
    build=${BUILD_DIR:-$root/build-arm64}
    install_missing cmake ninja-build pkg-config g++-aarch64-linux-gnu qemu-user libgtest-dev
    # The target's libraries through Debian's multiarch.
    install_missing libsndfile1-dev:arm64 libexpat1-dev:arm64
    # The universal macOS bundles whose arm64 slices the tests load.
    macos=${MACOS_BUILD_DIR:-$root/build-macos}
    (cd "$root" && cmake --preset linux-arm64 -B "$build" -DMX_MACOS_BUILD_DIR="$macos" "$@" >/dev/null)
    if [ $run_tests = 1 ]; then
      # The whole suite under emulation (the runner's tests start it through
      # its emulator; the bundles' tests load their arm64 slices), then every
      # example's files against the x86-64 build's, from the Linux modules
      # and again from the bundles (tests/cross/same_output.sh, which builds
      # that one's runner and modules).
      BUILD_DIR=$macos "$root/scripts/cross.sh" macos >&2
      cmake --build "$build" -j "$(nproc)"
      status=0
      echo "== the suite (arm64, under qemu)"
      ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 || status=1
      x86=${X86_BUILD_DIR:-$root/build}
      BUILD_DIR=$x86 MX_TARGETS="mxhost mx_externals" "$root/scripts/build.sh" >&2
      echo "== every example: the arm64 runner and Linux modules against x86-64"
      "$root/tests/cross/same_output.sh" "$x86" "$build" || status=1
      echo "== every example: the arm64 runner and the bundles' arm64 slices against x86-64"
      "$root/tests/cross/same_output.sh" "$x86" "$build" "$macos/externals" || status=1
      exit $status
    fi
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
    ;;
  *)
    echo "usage: scripts/cross.sh windows [test] | macos | linux-arm64 [test]" >&2
    exit 2
    ;;
esac
