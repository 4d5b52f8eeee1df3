#!/usr/bin/env bash
# Structural checks of the macOS bundles with llvm's tools. They cannot be run
# here, so this proves what the files say, not what a Mac would do with them:
#   the binary is a universal file of exactly two slices, x86-64 and arm64,
#   and each of them is a Mach-O of file type bundle, which in each slice:
#   exports exactly its entry point (_ext_main, or _main for an object
#   whose entry is main);
#   it loads exactly the MaxAudioAPI and JitterAPI frameworks and libSystem
#   (so no C++ runtime library);
#   each undefined symbol binds where it must: the host header's object
#   operations are looked up dynamically in the host process, its signal
#   operations come from MaxAudioAPI, everything else from libSystem, and
#   nothing from JitterAPI;
#   the arm64 slice is code-signed (ad hoc: macOS runs no unsigned arm64 code);
#   Info.plist names the executable, an identifier and the package type, and
#   PkgInfo holds the same type;
#   no path of the build machine is left in the binary.
# usage: check_bundles.sh HOST_HEADER BUNDLE.mxo...
set -u
llvm=$(cat "$(dirname "$0")/../llvm-version")
header=$1
shift
objdump=$(command -v llvm-objdump-$llvm || command -v llvm-objdump)
nm=$(command -v llvm-nm-$llvm || command -v llvm-nm)
lipo=$(command -v llvm-lipo-$llvm || command -v llvm-lipo)

# The operations, as the host header lists them (host/list_operations.sh),
# with Mach-O's leading underscore.
ops=$(bash "$(dirname "$0")/../../host/list_operations.sh" "$header") || exit 1
object_ops=$(awk '$1 == "object" {print "_" $2}' <<<"$ops")
audio_ops=$(awk '$1 == "audio" {print "_" $2}' <<<"$ops")

plist_value() { # KEY FILE: the string after <key>KEY</key>
  tr -d '\n\t' <"$2" | grep -oE "<key>$1</key> *<string>[^<]*</string>" | sed -E 's/.*<string>(.*)<\/string>/\1/'
}

# check_slice ARCH: the checks of one slice of $bin.
check_slice() {
  local arch=$1 cputype entry="" from sym
  cputype=${arch^^}
  local header_line
  header_line=$("$objdump" --macho --arch "$arch" --private-header "$bin" | awk '/MH_MAGIC/ {print $1, $2, $5}')
  [ "$header_line" = "MH_MAGIC_64 $cputype BUNDLE" ] || fail "$arch: Mach header is \"$header_line\""

  exports=$("$objdump" --macho --arch "$arch" --exports-trie "$bin" | awk '/^0x/ {print $2}' | tr '\n' ' ')
  case "$exports" in
    "_ext_main " | "_main ") entry=$exports ;;
    *) fail "$arch: exports $exports" ;;
  esac

  dylibs=$("$objdump" --macho --arch "$arch" --dylibs-used "$bin" | tail -n +2 | awk '{print $1}' | sort | tr '\n' ' ')
  want="/usr/lib/libSystem.B.dylib @executable_path/../Frameworks/JitterAPI.framework/Versions/A/JitterAPI @executable_path/../Frameworks/MaxAudioAPI.framework/Versions/A/MaxAudioAPI "
  [ "$dylibs" = "$want" ] || fail "$arch: loads $dylibs"

  local undefined
  undefined=$("$nm" -m -u --arch "$arch" "$bin")
  while read -r sym from; do
    if grep -qx "$sym" <<<"$object_ops"; then
      [ "$from" = "dynamically looked up" ] || fail "$arch: $sym binds to $from, not to the host process"
    elif grep -qx "$sym" <<<"$audio_ops"; then
      [ "$from" = "from MaxAudioAPI" ] || fail "$arch: $sym binds $from, not from MaxAudioAPI"
    else
      [ "$from" = "from libSystem" ] || fail "$arch: $sym binds $from (only libSystem may supply it)"
    fi
  done < <(sed -E 's/^ *\(undefined\) external ([^ ]+) \((.*)\)$/\1 \2/' <<<"$undefined")
  # Every bundle uses the host; a signal object ("~") its audio framework too.
  grep -q "dynamically looked up" <<<"$undefined" || fail "$arch: looks up no host operation"
  if [[ $name == *"~" ]]; then
    grep -q "from MaxAudioAPI" <<<"$undefined" || fail "$arch: takes nothing from MaxAudioAPI"
  fi
  if [ "$arch" = arm64 ]; then
    "$objdump" --macho --arch "$arch" --private-headers "$bin" | grep -q "cmd LC_CODE_SIGNATURE" ||
      fail "$arch: not signed"
  fi
  summary+="$arch exports ${entry% }, $(wc -l <<<"$undefined") imports bound as required; "
}

status=0
fail() { echo "FAIL $name: $*"; status=1; bad=1; }
for bundle in "$@"; do
  name=$(basename "$bundle" .mxo)
  bad=0
  bin=$bundle/Contents/MacOS/$name
  [ -f "$bin" ] || { fail "no Contents/MacOS/$name"; continue; }

  archs=$("$lipo" -archs "$bin" 2>&1 | sed 's/ *$//')
  [ "$archs" = "x86_64 arm64" ] || { fail "slices are \"$archs\", not \"x86_64 arm64\""; continue; }
  summary=""
  for arch in x86_64 arm64; do
    check_slice "$arch"
  done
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

  [ $bad = 0 ] && echo "ok   $name.mxo: universal bundle; ${summary%; }; arm64 signed ad hoc"
done
exit $status
