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
#   oldest                   not a platform: this machine's modules in the
#                            oldest Pd the library names, Debian 11's Pd
#                            0.51.4 on Debian 11's own libraries
#                            (host/pd/tests/debian_pd.sh unpacks it into
#                            BUILD/pd-foreign/oldest/), with the same Pd
#                            tests (labelled pd-oldest)
#   newest                   the same in the newest Pd, Debian 13's Pd
#                            0.55.2 on Debian 13's own libraries
#                            (BUILD/pd-foreign/newest/; labelled pd-newest):
#                            it tries Pd 0.54's names first, then the 32-bit
#                            modules' (.l_amd64)
#   pd64                     this machine's double-precision modules in
#                            Debian 13's Pd64 0.55.2 (labelled pd-pd64),
#                            their scenarios compared bit for bit with
#                            mxhost's 64-bit chain, unrounded
#   oldest-PLATFORM, newest-PLATFORM, pd64-PLATFORM
#                            the same for a platform whose Pd runs under
#                            qemu-user (oldest-linux-arm64, pd64-linux-arm64,
#                            ...): its modules (pd64: its double-precision
#                            ones) in that Debian Pd for its processor
#                            (BUILD/pd-foreign/oldest-DEBIAN/, newest-DEBIAN/;
#                            labelled pd-RUN-PLATFORM), without its run in
#                            Debian 12's Pd
# Every platform's files are checked as files too (check_pd_binaries.sh:
# format, processor, exports, imports from Pd).
# Every platform's modules are built first (scripts/pd.sh) into the one
# library folder, whose archive the tests install.
#   scripts/pd-test.sh [all | PLATFORM... | oldest | newest | pd64 | RUN-PLATFORM]
#                                            (default: all; platforms.txt
#                                             names them, its emulator field
#                                             says how each runs)
# This machine's build is configured through its preset with these Pds
# (scripts/pd.sh): the next configure by another script (scripts/build.sh)
# drops them again.
# The tests of a platform's Pd carry the label pd-PLATFORM (ctest -L).
# PD_TEST_SKIP=LABEL leaves out the tests of that label (ctest -LE), e.g.
# "help", the help patches, for a quicker run in an emulated Pd.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
platform_field() { "$root/scripts/platforms.sh" --get "$1" "$2"; }
platforms=() debian_runs=() debian_platforms=()
for arg in "$@"; do
  case $arg in
    oldest | newest | pd64) debian_runs+=("$arg") ;;
    oldest-* | newest-* | pd64-*) debian_platforms+=("${arg#*-}") debian_runs+=("$arg") ;;
    *) platforms+=("$arg") ;;
  esac
done
[ ${#platforms[@]} -eq 0 ] && [ ${#debian_runs[@]} -eq 0 ] && platforms=(all)
[ "${platforms[*]}" = all ] && mapfile -t platforms < <("$root/scripts/platforms.sh" --released)
"$root/scripts/deps.sh" qemu-user
# Debian's own Pds: bullseye's for the oldest, trixie's Pd and Pd64 for the
# newest; for another platform, that of its processor, under qemu-user.
oldest="" newest="" pd64="" debian_foreign=()
for run in "${debian_runs[@]}"; do
  kind=${run%%-*} platform="" folder=$build/pd-foreign
  [ "$kind" != "$run" ] && platform=${run#*-}
  suite=trixie program=pd
  case $kind in oldest) suite=bullseye ;; pd64) program=pd64 ;; esac
  folder=$folder/${kind/pd64/newest}
  [ -n "$platform" ] && folder=$folder-$(platform_field "$platform" debian)
  got=$(PROGRAM=$program "$root/host/pd/tests/debian_pd.sh" "$folder" $suite ${platform:+"$platform"})
  if [ -n "$platform" ]; then debian_foreign+=("$run=$got"); else printf -v "$kind" %s "$got"; fi
done

# Each platform's Pd first: the library's build names them.
foreign=() runners=() wine_prefix="" arm64_platform=""
for platform in "${platforms[@]}"; do
  # A platform only built before release has its files checked, no Pd run.
  [[ $(platform_field "$platform" tried) == run* ]] || continue
  case $(platform_field "$platform" emulator) in
    qemu-user)
      debian=$(platform_field "$platform" debian)
      foreign+=("$platform=$("$root/host/pd/tests/foreign_pd.sh" "$platform" "$build/pd-foreign/$debian")")
      if [ "$(platform_field "$platform" cpu)" = arm64 ]; then arm64_platform=$platform; fi ;;
    wine)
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
    mxmacho) foreign+=("$platform=$build/pd-loader/pd-mxmacho") ;;
    *) echo "pd-test: no Pd here runs the $platform modules" >&2; exit 2 ;;
  esac
done
# The macOS modules' arm64 slices: Debian's arm64 Pd (above) with the arm64
# mxmacho, which the arm64 build of the Pd objects makes.
macos_arm64=
if [[ " ${platforms[*]} " == *" macos "* && -n "$arm64_platform" ]]; then
  macos_arm64=$build/pd-foreign/pd-mxmacho-arm64
  mkdir -p "$build/pd-foreign"
  cat > "$macos_arm64" <<PD
#!/bin/sh
# Debian's arm64 Pd with mxmacho (written by scripts/pd-test.sh).
exec $build/pd-foreign/$(platform_field "$arm64_platform" debian)/pd -lib ${PD_CROSS_DIR:-$root}/build-pd-$arm64_platform/pd-loader/mxmacho "\$@"
PD
  chmod +x "$macos_arm64"
fi

# Every platform's modules, and the library with them; the foreign Pds join
# this machine's build as more Pd runs of its tests.
mapfile -t built < <(printf '%s\n' "${platforms[@]}" "${debian_platforms[@]}" | awk 'NF && !seen[$0]++')
"$root/scripts/pd.sh" "${built[@]}" -- \
  "-DMX_PD_FOREIGN_PDS=$(IFS=';'; echo "${foreign[*]}")" \
  "-DMX_PD_FOREIGN_RUNNERS=$(IFS=';'; echo "${runners[*]}")" \
  "-DMX_PD_MACOS_ARM64_PD=$macos_arm64" "-DMX_PD_OLDEST_PD=$oldest" \
  "-DMX_PD_NEWEST_PD=$newest" "-DMX_PD_PD64=$pd64" \
  "-DMX_PD_DEBIAN_FOREIGN_PDS=$(IFS=';'; echo "${debian_foreign[*]}")"
status=0
for platform in "${built[@]}"; do
  # Its modules of each float size (platforms.txt: floats).
  for floats in $(platform_field "$platform" floats | tr , ' '); do
    modules=${PD_CROSS_DIR:-$root}/build-pd-$platform/pd
    [ "$floats" = 64 ] && modules=${PD_CROSS_DIR:-$root}/build-pd-$platform-64/pd
    echo "pd-test: $platform $floats-bit modules in $modules" >&2
    bash "$root/host/pd/tests/check_pd_binaries.sh" "$platform" "$root/host/pd/pd_functions.txt" \
      "$modules"/* || status=1
  done
done
cmake --build "$build" -j "$(nproc)" --target mxhost mx_externals pd_compare mx_pd_library
[[ " ${foreign[*]} " == *" macos="* ]] && cmake --build "$build" --target mx_pd_library_macos
# The Pd tests of these runs (labelled pd-PLATFORM), not the native ones again.
names=()
for pair in "${foreign[@]}"; do names+=("${pair%%=*}"); done
names+=("${debian_runs[@]}")
[ ${#names[@]} -eq 0 ] && exit $status
[ -n "$macos_arm64" ] && names+=(macos-arm64)
labels="^pd-($(IFS='|'; echo "${names[*]}"))\$"
echo "pd-test: the Pd tests in the Pds for ${names[*]}" >&2
# Pd for Windows runs on one wine server for the whole run.
[ -n "$wine_prefix" ] && "$root/platform/windows/wine-server.sh" start "$wine_prefix"
skip=()
[ -n "${PD_TEST_SKIP:-}" ] && skip=(-LE "^($PD_TEST_SKIP)\$")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L "$labels" "${skip[@]}" || status=1
[ -n "$wine_prefix" ] && "$root/platform/windows/wine-server.sh" stop "$wine_prefix"
exit $status
