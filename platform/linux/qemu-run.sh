#!/usr/bin/env bash
# Runs a Linux program of another architecture under qemu-user: the
# architecture is read from the program's ELF header; its libraries come
# from Debian's multiarch folders (/usr/lib/<triplet>) or the cross C
# library's folder (/usr/<triplet>).
#   platform/linux/qemu-run.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
program=$1
# e_machine, two bytes at offset 18 (little-endian).
machine=$(od -An -tu2 -j18 -N2 "$program" | tr -d ' ')
[ "$machine" = 62 ] && exec "$@" # x86-64: this machine's own
# The platform table's line for that processor names its emulator.
platforms=$(cd "$(dirname "$0")/../../scripts" && pwd)/platforms.sh
platform=$("$platforms" --for-elf "$machine" 2>/dev/null) &&
  qemu=$("$platforms" --get "$platform" qemu) && [ "$qemu" != - ] ||
  { echo "qemu-run.sh: $program: no emulator for ELF machine $machine (platforms.txt)" >&2; exit 126; }
triplet=$("$platforms" --get "$platform" triplet)
if ! command -v "$qemu" >/dev/null; then
  echo "qemu-run.sh: $qemu is not installed (apt-get install qemu-user)" >&2
  exit 127
fi
# With the target's C library installed through Debian's multiarch (which
# libsndfile1:arm64 and the like pull in), the program runs on it and finds
# every library in its usual folders. Otherwise the cross C library's folder
# stands in, and other libraries come from the multiarch folder. (Never both:
# a loader and a C library of two builds do not go together.)
if [ -e "/usr/lib/$triplet/libc.so.6" ]; then
  export QEMU_LD_PREFIX=/
  exec "$qemu" "$@"
fi
export QEMU_LD_PREFIX=/usr/$triplet
exec "$qemu" -E "LD_LIBRARY_PATH=/usr/lib/$triplet" "$@"
