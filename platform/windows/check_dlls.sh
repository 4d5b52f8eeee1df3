#!/usr/bin/env bash
# Checks the export and import tables of the Windows build with the cross
# toolchain's objdump:
#   each module is a PE32+ x86-64 DLL exporting exactly its entry point;
#   it takes the host header's object operations from MaxAPI.dll and its
#   signal operations from MaxAudio.dll, and imports nothing else but system
#   DLLs (KERNEL32 and the C runtime): the compiler's runtime is linked in;
#   the host DLLs and the programs import no compiler runtime DLL either.
# usage: check_dlls.sh HOST_HEADER PROGRAM_OR_HOST_DLL... -- MODULE...
set -u
header=$1
shift
objdump=x86_64-w64-mingw32-objdump
programs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do programs+=("$1"); shift; done
shift || true

# The operations, as the host header lists them (host/list_operations.sh).
ops=$(bash "$(dirname "$0")/../../host/list_operations.sh" "$header") || exit 1
object_ops=$(awk '$1 == "object" {print $2}' <<<"$ops")
audio_ops=$(awk '$1 == "audio" {print $2}' <<<"$ops")

# "DLL symbol" for each imported function.
imports() {
  "$objdump" -p "$1" | awk '
    /^\tDLL Name: / { dll = $3; next }
    /^\t[0-9a-f]+\t +[0-9]+  / && dll != "" { print dll, $3 }
    /^$/ { if (dll != "" && seen) dll = ""; seen = (dll != "") }'
}
dlls() { "$objdump" -p "$1" | awk '/^\tDLL Name: / {print $3}' | sort -u; }
system_dll() { [[ ${1,,} =~ ^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-.*)\.dll$ ]]; }

status=0
fail() { echo "FAIL $(basename "$file"): $*"; status=1; bad=1; }
for file in "${programs[@]}"; do
  bad=0
  for d in $(dlls "$file"); do
    case ${d,,} in
      libstdc++*|libgcc*|libwinpthread*) fail "imports $d" ;;
    esac
  done
  [ $bad = 0 ] && echo "ok   $(basename "$file"): no compiler runtime DLL"
done
for file in "$@"; do
  bad=0
  head=$("$objdump" -f "$file" | grep -oE "file format [^ ]+")
  [ "$head" = "file format pei-x86-64" ] || fail "$head"
  "$objdump" -p "$file" | grep -qE "^Magic\s+020b" || fail "not PE32+"
  "$objdump" -p "$file" | sed -n '/^Characteristics/,/^$/p' | grep -qx $'\tDLL' || fail "not a DLL"
  exports=$("$objdump" -p "$file" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
            awk '/\[ *[0-9]+\]/ {print $NF}' | tr '\n' ' ' | sed 's/ $//')
  case "$exports" in
    main|ext_main) ;;
    *) fail "exports $exports" ;;
  esac
  for d in $(dlls "$file"); do
    case $d in
      MaxAPI.dll|MaxAudio.dll) ;;
      *) system_dll "$d" || fail "imports $d (only the host DLLs and system DLLs may be)" ;;
    esac
  done
  while read -r dll sym; do
    if grep -qx "$sym" <<<"$object_ops"; then
      [ "$dll" = MaxAPI.dll ] || fail "$sym comes from $dll, not MaxAPI.dll"
    elif grep -qx "$sym" <<<"$audio_ops"; then
      [ "$dll" = MaxAudio.dll ] || fail "$sym comes from $dll, not MaxAudio.dll"
    elif [ "$dll" = MaxAPI.dll ] || [ "$dll" = MaxAudio.dll ]; then
      fail "$sym from $dll is no operation of the host header"
    fi
  done < <(imports "$file")
  [ $bad = 0 ] && echo "ok   $(basename "$file"): PE32+ DLL, exports $exports, imports $(dlls "$file" | tr '\n' ' ' | sed 's/ $//')"
done
exit $status
