#!/usr/bin/env bash
# The Pd modules built for another platform, checked as files, by the
# platform's system and processor (platforms.txt):
#   linux        an ELF shared object of the processor (AArch64, 32-bit ARM
#                of the hard-float ABI, x86-64, RISC-V); 32-bit ARM's build
#                attributes those of deken's processor (armv7: v7 with
#                VFPv3-D16, armv6: v6KZ with VFPv2; and an armv6 module's
#                code holds no Thumb code and no ARMv7 instruction)
#   windows      PE32+ x86-64 DLL; imports from pd.dll only names of
#                PD_FUNCTIONS, nothing else but KERNEL32 and the C runtime
#                (the compiler's runtime is linked in)
#   darwin       universal file of an x86-64 and an arm64 slice (signed ad
#                hoc), each a flat-namespace bundle whose undefined symbols
#                are Pd's names of PD_FUNCTIONS and the system's C and C++
#                libraries' (platform/macos/stubs)
# and each exports its Pd set-up function alone (objects.txt's reader names
# it). A double-precision module (platforms.txt's extension_64) takes
# class_new by Pd64's name, class_new64.
# usage: check_pd_binaries.sh PLATFORM PD_FUNCTIONS MODULE...
set -u
platform=$1 list=$2
shift 2
root=$(cd "$(dirname "$0")/../../.." && pwd)
system=$("$root/scripts/platforms.sh" --get "$platform" system) || exit 2
cpu=$("$root/scripts/platforms.sh" --get "$platform" cpu) || exit 2
deken=$("$root/scripts/platforms.sh" --get "$platform" deken) || exit 2
triplet=$("$root/scripts/platforms.sh" --get "$platform" triplet) || exit 2
llvm=$(cat "$root/platform/llvm-version")
# Each class's set-up function: field 6 of the object list's reader.
setups=$("$root/scripts/objects.sh" --fields | awk '{ print $2, $6 }') || exit 2
# The names the macOS text stubs give the system's libraries.
stubs=$(cd "$(dirname "$0")/../../../platform/macos/stubs" && pwd)
system_names=$(cat "$stubs/libSystem.tbd" "$stubs/libc++.tbd" | sed -n '/symbols:/,/\]/p' |
               tr -s ' ,[]' '\n' | grep -E '^(_|dyld_)' | sort -u)
status=0
fail() { echo "FAIL $(basename "$module"): $*"; status=1; bad=1; }
extension_64=$("$root/scripts/platforms.sh" --get "$platform" extension_64) || exit 2
for module in "$@"; do
  bad=0
  name=$(basename "$module")
  # A double-precision module calls class_new by Pd64's name for it.
  pd_names=$(grep -E '^[A-Za-z_]' "$list" | awk '{ print $1 }' | sort -u)
  [[ $name == *"$extension_64" ]] && pd_names=$(sed 's/^class_new$/class_new64/' <<<"$pd_names")
  # The class name: everything before the extension (.l_arm64, .linux-arm64-64.so).
  setup=$(awk -v class="${name%%.*}" '$1 == class { print $2 }' <<<"$setups")
  [ -n "$setup" ] || { fail "is no object of objects.txt"; continue; }
  case $system in
    linux)
      case $cpu in
        arm64) want="ELF64 AArch64" ;; arm) want="ELF32 ARM" ;; amd64) want="ELF64 Advanced Micro Devices X86-64" ;;
        riscv64) want="ELF64 RISC-V" ;; *) want="ELF of $cpu" ;;
      esac
      got=$(readelf -h "$module" | awk -F: '/Class:/ { c = $2 } /Machine:/ { m = $2 }
                                          END { gsub(/ /, "", c); sub(/^ +/, "", m); print c, m }')
      [ "$got" = "$want" ] || fail "is $got, not $want"
      readelf -h "$module" | grep -q "Type: *DYN" || fail "is no shared object"
      if [ "$cpu" = arm ]; then
        readelf -h "$module" | grep -q "hard-float ABI" || fail "is not of the hard-float ABI"
        # The link merges every object's build attributes, so one ARMv7
        # object linked into an ARMv6 module (Debian's armhf libgcc.a is
        # ARMv7 code) shows here.
        case $deken in
          armv6) want_arch=v6KZ want_fp=VFPv2 ;; armv7) want_arch=v7 want_fp=VFPv3-D16 ;;
          *) want_arch="the architecture of deken's $deken" want_fp= ;;
        esac
        attributes=$(readelf -A "$module")
        arch=$(awk '/Tag_CPU_arch:/ { print $2 }' <<<"$attributes")
        fp=$(awk '/Tag_FP_arch:/ { print $2 }' <<<"$attributes")
        [ "$arch" = "$want_arch" ] || fail "is built for ARM ${arch:-of no architecture}, not $want_arch"
        [ "$fp" = "$want_fp" ] || fail "uses the floating point unit ${fp:-of none}, not $want_fp"
        want="$want ($want_arch, $want_fp)"
        # An ARMv6 module, also read instruction by instruction: no Thumb code
        # (marked by the mapping symbols $t; ARMv6 has no Thumb-2 and the
        # build is ARM code alone), and none of the instructions or registers
        # that ARMv6 and VFPv2 lack.
        if [ "$deken" = armv6 ]; then
          symbols=$(readelf -sW "$module" | awk '{ print $8 }')
          grep -q '^\$a' <<<"$symbols" || fail "has no mapping symbols to tell ARM from Thumb code"
          grep -q '^\$t' <<<"$symbols" && fail "holds Thumb code"
          newer=$("$triplet-objdump" -d --no-show-raw-insn "$module" | grep -E \
            '^\s+[0-9a-f]+:\s+(movw|movt|ubfx|sbfx|bfi|bfc|rbit|mls|dmb|dsb|isb|sdiv|udiv|pldw)\s|\bd(1[6-9]|2[0-9]|3[01])\b|vmov\.f(32|64)\s+[sd][0-9]+, #' |
            head -3)
          [ -z "$newer" ] || fail "holds instructions ARMv6 lacks: $(echo $newer)"
        fi
      fi
      exports=$(readelf --dyn-syms -W "$module" |
                awk '$5 ~ /GLOBAL|WEAK/ && $7 != "UND" { print $8 }' | sed 's/@.*//' | sort -u)
      what="$want"
      ;;
    windows)
      objdump=x86_64-w64-mingw32-objdump
      "$objdump" -p "$module" | grep -qE "^Magic\s+020b" || fail "not PE32+"
      "$objdump" -f "$module" | grep -q "file format pei-x86-64" || fail "not x86-64"
      "$objdump" -p "$module" | sed -n '/^Characteristics/,/^$/p' | grep -qx $'\tDLL' \
        || fail "not a DLL"
      exports=$("$objdump" -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                awk '/\[ *[0-9]+\]/ { print $NF }')
      dlls=$("$objdump" -p "$module" | awk '/^\tDLL Name: / { print $3 }' | sort -u)
      for d in $dlls; do
        [[ ${d,,} =~ ^(pd|kernel32|msvcrt|ucrtbase|api-ms-win-crt-.*)\.dll$ ]] \
          || fail "imports $d (only pd.dll, KERNEL32 and the C runtime may be)"
      done
      grep -qx pd.dll <<<"$dlls" || fail "imports nothing from pd.dll"
      from_pd=$("$objdump" -p "$module" | awk '
        /^\tDLL Name: / { dll = $3; next }
        /^\t[0-9a-f]+\t +[0-9]+  / && dll == "pd.dll" { print $3 }
        /^$/ { if (dll != "" && seen) dll = ""; seen = (dll != "") }')
      for sym in $from_pd; do
        grep -qx "$sym" <<<"$pd_names" || fail "imports $sym from pd.dll, which $(basename "$list") does not list"
      done
      what="PE32+ x86-64 DLL, imports from $(echo $dlls)"
      ;;
    darwin)
      archs=$(echo $(llvm-lipo-$llvm -archs "$module" 2>&1))
      [ "$archs" = "x86_64 arm64" ] || fail "slices \"$archs\", not x86_64 arm64"
      exports=
      for arch in x86_64 arm64; do
        headers=$(llvm-objdump-$llvm --macho --private-headers --arch="$arch" "$module")
        grep -qE "^ *MH_MAGIC_64 +[A-Z0-9_]+ +[A-Z0-9_]+ +0x[0-9a-f]+ +BUNDLE" <<<"$headers" \
          || fail "$arch: no 64-bit bundle"
        grep -q "TWOLEVEL" <<<"$headers" && fail "$arch: two-level namespace (Pd's names are flat)"
        # Apple silicon runs no unsigned code: the linker signs the slice ad hoc.
        if [ "$arch" = arm64 ] && ! grep -q "cmd LC_CODE_SIGNATURE" <<<"$headers"; then
          fail "arm64: not signed"
        fi
        slice_exports=$(llvm-nm-$llvm --arch="$arch" -g --defined-only "$module" | awk '{ print $NF }' |
                        sed 's/^_//' | sort -u)
        [ -n "$exports" ] && [ "$slice_exports" != "$exports" ] && fail "the slices export differently"
        exports=$slice_exports
        # Every other undefined name is the system C or C++ library's: in
        # the flat namespace anything could resolve, so each is checked
        # against the text stubs the link saw.
        for lib in $(grep -A2 "cmd LC_LOAD_DYLIB" <<<"$headers" | awk '/name / { print $2 }'); do
          case $lib in /usr/lib/libSystem.B.dylib | /usr/lib/libc++.1.dylib) ;;
            *) fail "$arch: loads $lib" ;; esac
        done
        for sym in $(llvm-nm-$llvm --arch="$arch" -u "$module" | awk '{ print $NF }'); do
          grep -qx "${sym#_}" <<<"$pd_names" || grep -qx "$sym" <<<"$system_names" \
            || fail "$arch: $sym is undefined and neither Pd's nor the system's"
        done
      done
      what="universal bundle ($archs), flat namespace"
      ;;
    *) echo "check_pd_binaries.sh: no checks for the system $system" >&2
       exit 2 ;;
  esac
  [ "$(echo $exports)" = "$setup" ] || fail "exports $(echo $exports), not $setup alone"
  [ $bad = 0 ] && echo "ok   $name: $what, exports $setup"
done
exit $status
