#!/usr/bin/env bash
# Every list of host operations agrees with the host header (read by
# list_operations.sh):
#   libraries  the object library defines each object operation, the audio
#              library each audio operation and no object operation, and the
#              macOS stub of the audio framework lists exactly the audio
#              operations;
#   pd         the Pd build's renaming covers every operation, and no
#              external's object file compiled for Pd calls an operation by
#              its plain name (which Pd's own function of that name would
#              answer: the bridge calls Pd's, so the module as a whole does);
#   bridge     the Pd bridge's object files define every operation under its
#              bridge name (mxpd_<name>); without it Pd would refuse to load
#              a module whose external calls the missing one.
# usage: check_operation_lists.sh HEADER libraries LIBMAXAPI LIBMAXAUDIO AUDIO_TBD
#        check_operation_lists.sh HEADER pd PD_NAMES_HEADER OBJECT_FILE...
#        check_operation_lists.sh HEADER bridge BRIDGE_OBJECT_FILE...
set -u
here=$(cd "$(dirname "$0")" && pwd)
header=$1 mode=$2
shift 2
ops=$(bash "$here/list_operations.sh" "$header") || exit 1
object_ops=$(awk '$1 == "object" {print $2}' <<<"$ops" | sort)
audio_ops=$(awk '$1 == "audio" {print $2}' <<<"$ops" | sort)
status=0
fail() { echo "FAIL $*"; status=1; }
defined() { nm -D --defined-only "$1" | awk '$2 ~ /[TWDBRV]/ {print $3}' | sed 's/@.*//' | sort -u; }
# missing LIST_A LIST_B: the names of A that B lacks
missing() { comm -23 <(sort -u <<<"$1") <(sort -u <<<"$2"); }

case $mode in
  libraries)
    api=$(defined "$1") audio=$(defined "$2") tbd=$3
    for name in $(missing "$object_ops" "$api"); do fail "$(basename "$1") does not define $name"; done
    for name in $(missing "$audio_ops" "$audio"); do fail "$(basename "$2") does not define $name"; done
    for name in $(comm -12 <(echo "$object_ops") <(echo "$audio")); do
      fail "$(basename "$2") defines the object operation $name"
    done
    stubbed=$(grep -oE "symbols: *\[[^]]*\]" "$tbd" | sed -E 's/.*\[(.*)\]/\1/' | tr -d ' ' |
              tr ',' '\n' | sed 's/^_//' | sort)
    [ "$stubbed" = "$audio_ops" ] ||
      fail "$(basename "$tbd") lists $(echo $stubbed), the header's audio operations are $(echo $audio_ops)"
    [ $status = 0 ] && echo "ok   $(wc -w <<<"$object_ops") object and $(wc -w <<<"$audio_ops") audio operations: the libraries and the macOS stub agree with the header"
    ;;
  pd)
    names=$1
    shift
    renamed=$(sed -nE 's/^#define ([a-z_0-9]+) mxpd_\1$/\1/p' "$names" | sort)
    for name in $(missing "$(printf '%s\n%s' "$object_ops" "$audio_ops")" "$renamed"); do
      fail "$(basename "$names") does not rename $name"
    done
    [ $# -gt 0 ] || fail "no object files"
    for object in "$@"; do
      called=$(nm --undefined-only "$object" | awk '{print $2}' | sort -u)
      for name in $(comm -12 <(printf '%s\n%s\n' "$object_ops" "$audio_ops" | sort) <(echo "$called")); do
        fail "$(basename "$object") calls $name, which Pd would answer, not the bridge"
      done
    done
    [ $status = 0 ] && echo "ok   every operation is renamed for Pd; no external in $# object files calls one by its plain name"
    ;;
  bridge)
    [ $# -gt 0 ] || fail "no object files"
    bridged=$(nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /[TW]/ {print $3}' |
              sed -n 's/^mxpd_//p' | sort -u)
    for name in $(missing "$(printf '%s\n%s' "$object_ops" "$audio_ops")" "$bridged"); do
      fail "the Pd bridge does not define $name (as mxpd_$name, in host/pd/pd_operations.cpp)"
    done
    [ $status = 0 ] && echo "ok   the Pd bridge defines all $(wc -w <<<"$object_ops $audio_ops") operations"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
exit $status
