#!/usr/bin/env bash
# Builds the small macOS bundles the loader's tests load, with the same cross
# toolchain as the shipped bundles (scripts/cross.sh macos installs it):
#   mxuniversal.mxo  a universal file, x86-64 and arm64, registering "mxuniversal"
#   mxarm64.mxo      arm64 code only
#   mxthird.mxo      a universal file with one slice, for a third architecture
#                    (arm64_32, the watch's)
#   mxarm64e.mxo     a universal file with one arm64e slice (the arm64 one relabelled)
#   mxvariadic.mxo   a universal file whose slices call vsnprintf, which takes
#                    a va_list (on arm64 Apple's is a plain pointer: no entry reads it)
#   mxunknown.mxo    imports two functions no host provides
#   mxtls.mxo        uses thread-local storage
#   mxdylib.mxo      a dynamic library, not a bundle
#   mxnoplist.mxo    a folder without Contents/Info.plist
# usage: build_fixtures.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
llvm=$(cat "$root/platform/llvm-version")
out=$1
stubs=$root/platform/macos/stubs
host_imports=-Wl,-U,_gensym,-U,_class_new,-U,_class_register,-U,_object_alloc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# link ARCH OUTPUT [clang arguments]...: one Mach-O file.
link() {
  local arch=$1 output=$2 system=macos11
  shift 2
  [ "$arch" = arm64_32 ] && system=watchos7 # the one system with arm64_32 code
  unset LIBRARY_PATH
  clang++-$llvm --target="$arch-apple-$system" -O1 -fno-exceptions -nostdinc++ -nostdlibinc \
    -fuse-ld=lld --ld-path=/usr/bin/ld64.lld-$llvm -mlinker-version=609 -nostdlib++ \
    -Wno-unused-command-line-argument -L"$stubs" -Wl,-exported_symbol,_ext_main "$@" -o "$output"
}

# bundle NAME BINARY: NAME.mxo with its Info.plist naming BINARY.
bundle() {
  mkdir -p "$out/$1.mxo/Contents/MacOS"
  cp "$2" "$out/$1.mxo/Contents/MacOS/$1"
  cat >"$out/$1.mxo/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>$1</string>
</dict>
</plist>
PLIST
}

# universal NAME [clang arguments]...: NAME.mxo, a universal file of both
# slices, so that each host meets the refusal it shows.
universal() {
  local name=$1
  shift
  link x86_64 "$work/$name-x86_64" "$@"
  # No system library stub for arm64: these slices import the host alone.
  link arm64 "$work/$name-arm64" -nostdlib "$@" -Wl,-U,dyld_stub_binder
  llvm-lipo-$llvm -create "$work/$name-x86_64" "$work/$name-arm64" -output "$work/$name"
  bundle "$name" "$work/$name"
}

universal mxuniversal -bundle -DMX_CLASS='"mxuniversal"' "$here/registers_class.cpp" \
  $host_imports

link arm64 "$work/arm64" -bundle -nostdlib -DMX_CLASS='"mxarm64"' "$here/registers_class.cpp" \
  $host_imports -Wl,-U,dyld_stub_binder
bundle mxarm64 "$work/arm64"

link arm64_32 "$work/third" -bundle -nostdlib -DMX_CLASS='"mxthird"' \
  "$here/registers_class.cpp" $host_imports -Wl,-U,dyld_stub_binder
llvm-lipo-$llvm -create "$work/third" -output "$work/third-universal"
bundle mxthird "$work/third-universal"

# The header's cpusubtype (offset 8) set to 2, arm64e; the universal header
# takes it from there.
cp "$work/arm64" "$work/arm64e"
printf '\002' | dd of="$work/arm64e" bs=1 seek=8 conv=notrunc status=none
llvm-lipo-$llvm -create "$work/arm64e" -output "$work/arm64e-universal"
bundle mxarm64e "$work/arm64e-universal"

universal mxvariadic -bundle -fno-stack-protector "$here/calls_vsnprintf.cpp" $host_imports \
  -Wl,-U,_vsnprintf

universal mxunknown -bundle "$here/unknown_imports.cpp" $host_imports \
  -Wl,-U,_mx_no_such_operation,-U,_mx_nor_this_one
universal mxtls -bundle "$here/thread_local.cpp" -Wl,-U,__tlv_bootstrap
universal mxdylib -dynamiclib -DMX_CLASS='"mxdylib"' "$here/registers_class.cpp" $host_imports

mkdir -p "$out/mxnoplist.mxo/Contents/MacOS"
cp "$work/mxuniversal-x86_64" "$out/mxnoplist.mxo/Contents/MacOS/mxnoplist"
