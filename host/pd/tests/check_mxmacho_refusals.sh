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
#   opens_file.d_fat       calls sys_open with a Mac's open flags: they are
#                          translated (keep.txt keeps its text, made.txt is
#                          made, O_EXLOCK is refused, errno reads Darwin's
#                          ELOOP) on x86-64; refused by name on arm64, where
#                          sys_open is variadic without an entry
#   opens_stream.d_fat     calls sys_fopen, which hands out a FILE laid out
#                          unlike a Mac's: refused by name
#   dangling.d_fat         a symbolic link to nothing: refused as such
# Then, in a Pd held to little memory, huge.d_fat (a sparse 250 MiB file) is
# refused for want of memory, by name, and Pd goes on (it ended on a
# std::bad_alloc thrown into its C code).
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
universal opens_file -Wl,-U,_sys_open,-U,_sys_close,-U,_post,-U,___error
universal opens_stream -Wl,-U,_sys_fopen,-U,_sys_fclose,-U,_post
printf 'the user\x27s text\n' > "$work/keep.txt" || exit 1
ln -s keep.txt "$work/link.txt" || exit 1
ln -s nowhere.d_fat "$work/lib/dangling.d_fat" || exit 1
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
expect "mxmacho: cannot load lib/opens_stream.d_fat: imports what this host does not provide: _sys_fclose (flat namespace), _sys_fopen (flat namespace)"
expect "(sys_fopen and sys_fclose hand a module a C library FILE, which macOS lays out unlike Linux)"
expect "mxmacho: cannot load lib/dangling.d_fat: cannot read lib/dangling.d_fat: it is a symbolic link to nowhere.d_fat, which does not exist"
if [ "$other" = x86_64 ]; then
  expect "mxmacho: cannot load lib/opens_file.d_fat: calls functions whose arguments Apple's arm64 convention lays out unlike this host's, with no entry here that reads them: _sys_open"
else
  expect "opens_file keep 1 made 1 exlock -1 link -1 errno 62"
  expect "mxmacho: a macOS module's sys_open(\"keep.txt\", 0x22) asks for open flags that have no equivalent here: refused"
  [ "$(cat "$work/keep.txt")" = "the user's text" ] || fail "sys_open changed keep.txt: $(cat "$work/keep.txt")"
  [ -f "$work/made.txt" ] || fail "sys_open with O_CREAT did not make made.txt"
fi
for class in imports_outside damaged noslice opens_stream dangling; do
  grep -qx "$class" <<<"$(sed -n 's/^\(verbose(.)\: \)\?\([a-z_]*\)$/\2/p' <<<"$log")" \
    || fail "Pd does not report $class as not created"
done
grep -q "imports_outside ran" <<<"$log" && fail "the refused module's code ran"
grep -q "opens_stream ran" <<<"$log" && fail "the refused module's code ran"
grep -q "^out: " <<<"$log" || fail "Pd did not go on: moirels printed nothing"

# Out of memory: a sparse file (250 MiB, within the loader's limit) larger
# than the address space left to Pd. Not under qemu-user, whose own
# reservation no such limit fits.
if [ "$other" != x86_64 ]; then
  mkdir -p "$work/huge" && truncate -s 250M "$work/huge/huge.d_fat" &&
    cp "$cases/mxmacho/memory.pd" "$work/" || exit 1
  memory_log=$(cd "$work" && ulimit -v "${MX_PD_MEMORY_KIB:-262144}" &&
               timeout "${MX_PD_TIMEOUT:-120}" "$pd" -noprefs -nogui -noaudio -batch \
                 -path huge -path lib -open memory.pd 2>&1)
  rc=$?
  [ $rc = 0 ] || fail "pd held to little memory exited with $rc"
  grep -qF "huge/huge.d_fat: out of memory" <<<"$memory_log" ||
    fail "no console line says: mxmacho: cannot load .../huge/huge.d_fat: out of memory"
  grep -q "^out: " <<<"$memory_log" || fail "Pd held to little memory did not go on"
  log+=$'\n'$memory_log
fi
if [ $status = 0 ]; then
  echo "ok   the refusals, each named, and Pd went on:"
  grep -e "mxmacho: " -e "calls_startpost" -e "opens_file" <<<"$log"
else
  echo "$log"
fi
exit $status
