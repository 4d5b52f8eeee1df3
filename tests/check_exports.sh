#!/usr/bin/env bash
# Every external module exports its entry point and nothing else, and takes
# each host operation from the right host library: object operations from
# libmaxapi, audio operations from libmaxaudio (the host header's lists, read
# by host/list_operations.sh), and nothing else from either.
# usage: check_exports.sh LIBMAXAPI LIBMAXAUDIO MODULE...
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
maxapi=$1 maxaudio=$2
shift 2
ops=$(bash "$root/host/list_operations.sh" "$root/host/include/max_api.h") || exit 1
object_ops=$(awk '$1 == "object" {print $2}' <<<"$ops")
audio_ops=$(awk '$1 == "audio" {print $2}' <<<"$ops")
defined() { nm -D --defined-only "$1" | awk '$2 ~ /[TWDBRV]/ {print $3}' | sed 's/@.*//' | sort -u; }
api_syms=$(defined "$maxapi")
audio_syms=$(defined "$maxaudio")
status=0
for module in "$@"; do
  name=$(basename "$module")
  bad=0
  fail() { echo "FAIL $name: $*"; status=1; bad=1; }
  exports=$(defined "$module")
  case "$exports" in
    main|ext_main) ;;
    *) fail "exports $(echo $exports)" ;;
  esac
  needed=$(readelf -d "$module" | grep NEEDED)
  for lib in libmaxapi.so libmaxaudio.so; do
    grep -q "\[$lib\]" <<<"$needed" || fail "does not import $lib"
  done
  for sym in $(nm -D --undefined-only "$module" | awk '{print $2}' | sed 's/@.*//'); do
    in_api=$(grep -cx "$sym" <<<"$api_syms")
    in_audio=$(grep -cx "$sym" <<<"$audio_syms")
    if [ "$in_api$in_audio" = "11" ]; then fail "$sym is defined by both host libraries"
    elif grep -qx "$sym" <<<"$object_ops"; then
      [ "$in_api" = 1 ] || fail "$sym does not come from the object library"
    elif grep -qx "$sym" <<<"$audio_ops"; then
      [ "$in_audio" = 1 ] || fail "$sym does not come from the audio library"
    elif [ "$in_api$in_audio" != "00" ]; then
      fail "$sym from a host library is no operation of the host header"
    fi
  done
  [ $bad = 0 ] && echo "ok   $name exports only $exports"
done
exit $status
