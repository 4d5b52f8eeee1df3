#!/usr/bin/env bash
# Structural checks of the macOS bundles with llvm's tools. They cannot be run
# here, so this proves what the files say, not what a Mac would do with them:
#   the binary is an x86-64 Mach-O of file type bundle;
#   its export trie holds exactly _ext_main;
#   it loads exactly the MaxAudioAPI and JitterAPI frameworks and libSystem
#   (so no C++ runtime library);
#   each undefined symbol binds where it must: the host header's object
#   operations are looked up dynamically in the host process, its signal
#   operations come from MaxAudioAPI, everything else from libSystem, and
#   nothing from JitterAPI;
#   Info.plist names the executable, an identifier and the package type, and
#   PkgInfo holds the same type;
#   no path of the build machine is left in the binary.
# usage: check_bundles.sh HOST_HEADER BUNDLE.mxo...
set -u
header=$1
shift
objdump=$(command -v llvm-objdump-14 || command -v llvm-objdump)
nm=$(command -v llvm-nm-14 || command -v llvm-nm)

# The operations, as the host header lists them (host/list_operations.sh),
# with Mach-O's leading underscore.
ops=$(bash "$(dirname "$0")/../../host/list_operations.sh" "$header") || exit 1
object_ops=$(awk '$1 == "object" {print "_" $2}' <<<"$ops")
audio_ops=$(awk '$1 == "audio" {print "_" $2}' <<<"$ops")

plist_value() { # KEY FILE: the string after <key>KEY</key>
  tr -d '\n\t' <"$2" | grep -oE "<key>$1</key> *<string>[^<]*</string>" | sed -E 's/.*<string>(.*)<\/string>/\1/'
}

status=0
fail() { echo "FAIL $name: $*"; status=1; bad=1; }
for bundle in "$@"; do
  name=$(basename "$bundle" .mxo)
  bad=0
  bin=$bundle/Contents/MacOS/$name
  [ -f "$bin" ] || { fail "no Contents/MacOS/$name"; continue; }

  header_line=$("$objdump" --macho --private-header "$bin" | awk '/MH_MAGIC/ {print $1, $2, $5}')
  [ "$header_line" = "MH_MAGIC_64 X86_64 BUNDLE" ] || fail "Mach header is \"$header_line\""

  exports=$("$objdump" --macho --exports-trie "$bin" | awk '/^0x/ {print $2}' | tr '\n' ' ')
  [ "$exports" = "_ext_main " ] || fail "exports $exports"

  dylibs=$("$objdump" --macho --dylibs-used "$bin" | tail -n +2 | awk '{print $1}' | sort | tr '\n' ' ')
  want="/usr/lib/libSystem.B.dylib @executable_path/../Frameworks/JitterAPI.framework/Versions/A/JitterAPI @executable_path/../Frameworks/MaxAudioAPI.framework/Versions/A/MaxAudioAPI "
  [ "$dylibs" = "$want" ] || fail "loads $dylibs"

  while read -r sym from; do
    if grep -qx "$sym" <<<"$object_ops"; then
      [ "$from" = "dynamically looked up" ] || fail "$sym binds to $from, not to the host process"
    elif grep -qx "$sym" <<<"$audio_ops"; then
      [ "$from" = "from MaxAudioAPI" ] || fail "$sym binds $from, not from MaxAudioAPI"
    else
      [ "$from" = "from libSystem" ] || fail "$sym binds $from (only libSystem may supply it)"
    fi
  done < <("$nm" -m -u "$bin" | sed -E 's/^ *\(undefined\) external ([^ ]+) \((.*)\)$/\1 \2/')
  # Every bundle uses the host; a signal object ("~") its audio framework too.
  "$nm" -m -u "$bin" | grep -q "dynamically looked up" || fail "looks up no host operation"
  if [[ $name == *"~" ]]; then
    "$nm" -m -u "$bin" | grep -q "from MaxAudioAPI" || fail "takes nothing from MaxAudioAPI"
  fi

  plist=$bundle/Contents/Info.plist
  if [ -f "$plist" ]; then
    [ "$(plist_value CFBundleExecutable "$plist")" = "$name" ] || fail "Info.plist: CFBundleExecutable is not $name"
    [ -n "$(plist_value CFBundleIdentifier "$plist")" ] || fail "Info.plist: no CFBundleIdentifier"
    type=$(plist_value CFBundlePackageType "$plist")
    [ ${#type} = 4 ] || fail "Info.plist: package type \"$type\""
    [ "$(cat "$bundle/Contents/PkgInfo" 2>/dev/null)" = "$type????" ] || fail "PkgInfo is not \"$type????\""
  else
    fail "no Contents/Info.plist"
  fi

  if grep -q "$(cd "$(dirname "$0")/../.." && pwd)" "$bin"; then fail "holds a path of this machine"; fi

  [ $bad = 0 ] && echo "ok   $name.mxo: x86-64 bundle, exports _ext_main, $(wc -l < <("$nm" -m -u "$bin")) imports bound as required"
done
exit $status
