#!/usr/bin/env bash
# Runs a Linux program of another architecture under qemu-user: the
# architecture is read from the program's ELF header; its C library comes
# from Debian's cross C library folder (/usr/<triplet>), other libraries
# from the multiarch folder (/usr/lib/<triplet>).
#   platform/linux/qemu-run.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
program=$1
# e_machine, two bytes at offset 18 (little-endian).
machine=$(od -An -tu2 -j18 -N2 "$program" | tr -d ' ')
case "$machine" in
  183) qemu=qemu-aarch64 triplet=aarch64-linux-gnu ;;
  40) qemu=qemu-arm triplet=arm-linux-gnueabihf ;;
  62) exec "$@" ;;
  *) echo "qemu-run.sh: $program: no emulator for ELF machine $machine" >&2; exit 126 ;;
esac
if ! command -v "$qemu" >/dev/null; then
  echo "qemu-run.sh: $qemu is not installed (apt-get install qemu-user)" >&2
  exit 127
fi
export QEMU_LD_PREFIX=/usr/$triplet
export LD_LIBRARY_PATH=/usr/lib/$triplet${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
exec "$qemu" "$@"
