#!/usr/bin/env bash
# What mxmacho refuses, in Pd started with it: each file is refused with a
# message naming it and the reason, its class is not created, none of its
# code runs, and Pd goes on (moirels, loaded from the same folder through a
# symbolic link, answers a bang):
#   imports_outside.d_fat  imports getenv (outside the C library allow-list)
#                          and sys_register_loader (Pd's, outside its API)
#   damaged.d_fat          moirels' file cut short
#   noslice.d_fat          a universal file of moirels' OTHER_ARCH slice alone
#   calls_startpost.d_fat  calls startpost, variadic, which has no entry for
#                          Apple's arm64 layout: refused by name on arm64,
#                          loaded (posting "calls_startpost 7") on x86-64
# The first and the last are built here with the macOS cross toolchain (scripts/cross.sh
# macos installs it).
# usage: check_mxmacho_refusals.sh PD MACOS_MODULE_DIR CASE_DIR OTHER_ARCH
set -u
pd=$1 modules=$2 cases=$3 other=$4
root=$(cd "$cases/../../.." && pwd)
llvm=$(cat "$root/platform/llvm-version")
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lib" || exit 1
link() { # NAME ARCH OUTPUT [clang arguments]...
  local name=$1 arch=$2 output=$3
  shift 3
  (unset LIBRARY_PATH
   clang++-$llvm --target="$arch-apple-macos11" -O1 -fno-exceptions -nostdinc++ -nostdlibinc \
     -fuse-ld=lld --ld-path=/usr/bin/ld64.lld-$llvm -mlinker-version=609 -nostdlib++ \
     -Wno-unused-command-line-argument -L"$root/platform/macos/stubs" -bundle \
     -Wl,-flat_namespace,-exported_symbol,_${name}_setup "$@" "$cases/mxmacho/$name.cpp" \
     -o "$output")
}
universal() { # NAME [clang arguments]...: lib/NAME.d_fat, both slices
  local name=$1
  shift
  link "$name" x86_64 "$work/$name-x86_64" "$@" &&
    link "$name" arm64 "$work/$name-arm64" -nostdlib -Wl,-U,dyld_stub_binder "$@" &&
    llvm-lipo-$llvm -create "$work/$name-x86_64" "$work/$name-arm64" -output "$work/lib/$name.d_fat" ||
    { echo "FAIL: cannot build the fixture $name"; exit 1; }
}
universal imports_outside -Wl,-U,_getenv,-U,_post,-U,_sys_register_loader
universal calls_startpost -Wl,-U,_startpost,-U,_endpost
# moirels through a symbolic link, as users link modules.
ln -s "$(cd "$modules" && pwd)/moirels.d_fat" "$work/lib/moirels.d_fat" || exit 1
head -c 3000 "$modules/moirels.d_fat" > "$work/lib/damaged.d_fat"
llvm-lipo-$llvm "$modules/moirels.d_fat" -thin "$other" -output "$work/thin" &&
  llvm-lipo-$llvm -create "$work/thin" -output "$work/lib/noslice.d_fat" || exit 1
cp "$cases/mxmacho/refusals.pd" "$work/" || exit 1

log=$(cd "$work" && timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -noaudio -batch \
      -path lib -open refusals.pd 2>&1)
rc=$?
status=0
fail() { echo "FAIL $*"; status=1; }
[ $rc = 0 ] || fail "pd exited with $rc"
expect() { # TEXT: a line of the console holds it
  grep -qF -- "$1" <<<"$log" || fail "no console line says: $1"
}
expect "mxmacho: cannot load lib/imports_outside.d_fat: imports what this host does not provide: _getenv (flat namespace), _sys_register_loader (flat namespace)"
expect "mxmacho: cannot load lib/damaged.d_fat: "
expect "mxmacho: cannot load lib/noslice.d_fat: "
grep -q "noslice.d_fat: universal file has no .* code (it holds ${other//_/-})" <<<"$log" \
  || fail "noslice.d_fat is not refused for want of this machine's slice"
if [ "$other" = x86_64 ]; then # this Pd runs arm64 code
  expect "mxmacho: cannot load lib/calls_startpost.d_fat: calls functions whose arguments Apple's arm64 convention lays out unlike this host's, with no entry here that reads them: _startpost"
else
  expect "calls_startpost 7"
fi
for class in imports_outside damaged noslice; do
  grep -qx "$class" <<<"$(sed -n 's/^\(verbose(.)\: \)\?\([a-z_]*\)$/\2/p' <<<"$log")" \
    || fail "Pd does not report $class as not created"
done
grep -q "imports_outside ran" <<<"$log" && fail "the refused module's code ran"
grep -q "^out: " <<<"$log" || fail "Pd did not go on: moirels printed nothing"
if [ $status = 0 ]; then
  echo "ok   the refusals, each named, and Pd went on:"
  grep -e "mxmacho: " -e "calls_startpost" <<<"$log"
else
  echo "$log"
fi
exit $status
