#!/usr/bin/env bash
# Builds the deliverables in their own systems' formats, from the same sources:
#   scripts/cross.sh windows [test]   64-bit Windows with mingw-w64 into build-windows/
#                                     ("test" also runs the test suite under wine)
#   scripts/cross.sh macos            x86-64 macOS bundles into build-macos/externals/
# Installs what is missing from Debian's packages first (needs root or sudo then).
# MX_TARGETS="duvane ..." builds those targets alone (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
          -DCMAKE_TOOLCHAIN_FILE="$root/platform/windows/toolchain.cmake" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
    if [ $run_tests = 1 ]; then
      # One wine server for the whole run: a test program that starts while
      # the server of the one before is shutting down fails to connect. The
      # prefix is made first; then wine's helper processes are started once,
      # on that server, with no test's output to hold open.
      export MX_WINEPREFIX=$build/wineprefix
      wine_run=$root/platform/windows/wine-run.sh
      wineserver=/usr/lib/wine/wineserver
      "$wine_run" cmd /c exit >/dev/null 2>&1
      WINEPREFIX=$MX_WINEPREFIX "$wineserver" -w
      WINEPREFIX=$MX_WINEPREFIX "$wineserver" -p
      "$wine_run" cmd /c exit </dev/null >/dev/null 2>&1
      status=0
      ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
      WINEPREFIX=$MX_WINEPREFIX "$wineserver" -k || true
      exit $status
    fi
    ;;
  macos)
    build=${BUILD_DIR:-$root/build-macos}
    install_missing cmake ninja-build clang lld llvm libc++-14-dev
    # An inherited library path would leak Linux libraries into the link.
    unset LIBRARY_PATH
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
          -DCMAKE_TOOLCHAIN_FILE="$root/platform/macos/toolchain.cmake" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)" "${targets[@]}"
    ;;
  *)
    echo "usage: scripts/cross.sh windows [test] | macos" >&2
    exit 2
    ;;
esac
