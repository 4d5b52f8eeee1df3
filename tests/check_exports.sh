#!/usr/bin/env bash
# Every external module exports its entry point and nothing else, and takes
# each host operation from the right host library: object operations from
# libmaxapi, signal operations from libmaxaudio.
# usage: check_exports.sh LIBMAXAPI LIBMAXAUDIO MODULE...
set -u
maxapi=$1 maxaudio=$2
shift 2
defined() { nm -D --defined-only "$1" | awk '$2 ~ /[TWDBRV]/ {print $3}' | sed 's/@.*//' | sort -u; }
api_syms=$(defined "$maxapi")
audio_syms=$(defined "$maxaudio")
status=0
for module in "$@"; do
  name=$(basename "$module")
  exports=$(defined "$module")
  case "$exports" in
    main|ext_main) ;;
    *) echo "FAIL $name exports: $(echo $exports)"; status=1 ;;
  esac
  needed=$(readelf -d "$module" | grep NEEDED)
  for lib in libmaxapi.so libmaxaudio.so; do
    grep -q "\[$lib\]" <<<"$needed" || { echo "FAIL $name does not import $lib"; status=1; }
  done
  for sym in $(nm -D --undefined-only "$module" | awk '{print $2}' | sed 's/@.*//'); do
    in_api=$(grep -cx "$sym" <<<"$api_syms")
    in_audio=$(grep -cx "$sym" <<<"$audio_syms")
    if [ "$in_api$in_audio" = "11" ]; then echo "FAIL $sym is defined by both host libraries"; status=1; fi
  done
  for sym in z_dsp_setup z_dsp_free class_dspinit dsp_addv sys_getsr; do
    if nm -D --undefined-only "$module" | grep -qw "$sym" && ! grep -qx "$sym" <<<"$audio_syms"; then
      echo "FAIL $name: $sym does not come from the audio library"; status=1
    fi
  done
  for sym in class_new class_addmethod gensym object_alloc object_post; do
    if nm -D --undefined-only "$module" | grep -qw "$sym" && ! grep -qx "$sym" <<<"$api_syms"; then
      echo "FAIL $name: $sym does not come from the object library"; status=1
    fi
  done
  [ $status = 0 ] && echo "ok   $name exports only $exports"
done
exit $status
