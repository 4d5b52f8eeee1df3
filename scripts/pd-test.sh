#!/usr/bin/env bash
# Runs the Pd tests against other platforms' Pd modules, each in a real Pd
# of that platform where this machine can run one:
#   linux-arm64, linux-arm   Debian's own Pd for that processor, under
#                            qemu-user (downloaded and unpacked into
#                            BUILD/pd-foreign/ by host/pd/tests/foreign_pd.sh),
#                            with this machine's Pd tests: the comparisons
#                            with mxhost run here (bit for bit), the folder
#                            prefixes, the help patches and their demos, and
#                            the archive installed as a user installs it
#   windows                  Pd for Windows, built from Debian's Pd source
#                            with mingw-w64 into BUILD/pd-foreign/windows/
#                            (host/pd/tests/windows_pd.sh), under wine, with
#                            the same Pd tests; tivok~'s scenarios are
#                            compared with the Windows runner (mxhost.exe,
#                            build-windows/), whose rand() is the Microsoft C
#                            library's as the modules' is
#   macos                    this machine's Pd started with mxmacho
#                            (host/pd/mxmacho: it loads the universal files'
#                            x86-64 slices with the host's Mach-O loader),
#                            with the same Pd tests, from a library folder
#                            of the macOS modules alone, and mxmacho's
#                            refusals (pd_macos_mxmacho_refusals); with
#                            linux-arm64 also the arm64 slices, in Debian's
#                            arm64 Pd under qemu-user with the arm64 build of
#                            mxmacho (tests pd_macos-arm64_NAME)
# Every platform's files are checked as files too (check_pd_binaries.sh:
# format, processor, exports, imports from Pd).
# Every platform's modules are built first (scripts/pd.sh) into the one
# library folder, whose archive the tests install.
#   scripts/pd-test.sh [all | PLATFORM...]   (default: all)
# MX_PD_SKIP=REGEX leaves out the foreign Pd tests whose names (pd_PLATFORM_NAME,
# see ctest -N) match it; .ci/run picks its subset so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
platforms=("$@")
[ ${#platforms[@]} -eq 0 ] && platforms=(all)
[ "${platforms[*]}" = all ] && platforms=(linux-arm64 linux-arm windows macos)
"$root/scripts/pd.sh" "${platforms[@]}"
"$root/scripts/deps.sh" qemu-user

foreign=() runners=() wine_prefix=""
status=0
for platform in "${platforms[@]}"; do
  modules=${PD_CROSS_DIR:-$root}/build-pd-$platform/pd
  case $platform in
    linux-arm64) foreign+=("$platform=$("$root/host/pd/tests/foreign_pd.sh" arm64 "$build/pd-foreign/arm64")") ;;
    linux-arm) foreign+=("$platform=$("$root/host/pd/tests/foreign_pd.sh" armhf "$build/pd-foreign/armhf")") ;;
    windows)
      # Pd for Windows under wine, and the Windows runner (build-windows, as
      # scripts/cross.sh windows builds it) for tivok~'s scenarios: it draws
      # its noise from the Microsoft C library's rand(), as the modules do.
      BUILD_DIR=$root/build-windows MX_TARGETS="mxhost mx_externals" \
        "$root/scripts/cross.sh" windows >&2
      windows_pd=$build/pd-foreign/windows
      foreign+=("$platform=$("$root/host/pd/tests/windows_pd.sh" "$windows_pd" \
                             "$root/build-windows/bin/mxhost.exe")")
      runners+=("$platform=$windows_pd/mxhost")
      wine_prefix=$windows_pd/wineprefix ;;
    # The macOS modules: this machine's Pd with mxmacho, their x86-64 slices.
    macos) foreign+=("$platform=$build/pd-loader/pd-mxmacho") ;;
  esac
  echo "pd-test: $platform modules in $modules" >&2
  bash "$root/host/pd/tests/check_pd_binaries.sh" "$platform" "$root/host/pd/pd_functions.txt" \
    "$modules"/* || status=1
done
[ ${#foreign[@]} -eq 0 ] && exit $status
# The macOS modules' arm64 slices: Debian's arm64 Pd (above) with the arm64
# mxmacho, which the arm64 build of the Pd objects makes.
macos_arm64=
if [[ " ${platforms[*]} " == *" macos "* && " ${platforms[*]} " == *" linux-arm64 "* ]]; then
  macos_arm64=$build/pd-foreign/pd-mxmacho-arm64
  cat > "$macos_arm64" <<PD
#!/bin/sh
# Debian's arm64 Pd with mxmacho (written by scripts/pd-test.sh).
exec $build/pd-foreign/arm64/pd -lib ${PD_CROSS_DIR:-$root}/build-pd-linux-arm64/pd-loader/mxmacho "\$@"
PD
  chmod +x "$macos_arm64"
fi

# The foreign Pds join this machine's build as more Pd runs of its tests.
cmake -S "$root" -B "$build" "-DMX_PD_FOREIGN_PDS=$(IFS=';'; echo "${foreign[*]}")" \
      "-DMX_PD_FOREIGN_RUNNERS=$(IFS=';'; echo "${runners[*]}")" \
      "-DMX_PD_MACOS_ARM64_PD=$macos_arm64" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mxhost mx_externals pd_compare mx_pd_library
[[ " ${foreign[*]} " == *" macos="* ]] && cmake --build "$build" --target mx_pd_library_macos
names=()
for pair in "${foreign[@]}"; do names+=("${pair%%=*}"); done
[ -n "$macos_arm64" ] && names+=(macos-arm64)
regex="^pd_($(IFS='|'; echo "${names[*]}"))_"
echo "pd-test: the Pd tests in the Pds for ${names[*]}" >&2
# Pd for Windows runs on one wine server for the whole run.
[ -n "$wine_prefix" ] && "$root/platform/windows/wine-server.sh" start "$wine_prefix"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R "$regex" \
      ${MX_PD_SKIP:+-E "$MX_PD_SKIP"} || status=1
[ -n "$wine_prefix" ] && "$root/platform/windows/wine-server.sh" stop "$wine_prefix"
exit $status
