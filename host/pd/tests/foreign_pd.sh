#!/usr/bin/env bash
# Debian's own Pd for another processor, run here under qemu-user. It cannot
# be installed beside this machine's Pd, so its packages are downloaded
# (apt-get download) and unpacked into DIR; DIR/pd is then a program that
# takes Pd's arguments like the pd program. Pd's real-time watchdog is a
# second program of the foreign processor that Pd would start without the
# emulator: "-nrt" keeps it from starting (it only guards real-time
# priority, which a headless batch run does not use).
# usage: foreign_pd.sh PLATFORM DIR   (a platform of platforms.txt whose Pd
#        runs under qemu-user; prints DIR/pd)
set -euo pipefail
platform=$1 dir=$2
platforms=$(cd "$(dirname "$0")/../../../scripts" && pwd)/platforms.sh
if [ "$("$platforms" --get "$platform" emulator)" != qemu-user ]; then
  echo "foreign_pd.sh: the $platform Pd does not run under qemu-user (platforms.txt)" >&2
  exit 2
fi
arch=$("$platforms" --get "$platform" debian)
triplet=$("$platforms" --get "$platform" triplet)
qemu=$("$platforms" --get "$platform" qemu)
sysroot=/usr/$triplet
# The emulator and the processor's C library (the cross compiler's).
"$(dirname "$platforms")/deps.sh" qemu-user "libc6-$arch-cross" >&2
[ -d "$sysroot/lib" ] || { echo "foreign_pd.sh: no C library for $arch in $sysroot" \
                               "(apt-get install libc6-$arch-cross)" >&2; exit 1; }
command -v "$qemu" >/dev/null || { echo "foreign_pd.sh: $qemu missing (apt-get install qemu-user)" >&2; exit 1; }
packages=(puredata-core libasound2 libjack-jackd2-0 libportaudio2 libdb5.3 libstdc++6 libgcc-s1)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -x "$dir/root/usr/lib/puredata/bin/pd" ]; then
  # apt knows the packages of another processor once dpkg lists it.
  "$(dirname "$platforms")/deps.sh" --arch "$arch"
  rm -rf "$dir/debs" "$dir/root"
  mkdir -p "$dir/debs" "$dir/root"
  (cd "$dir/debs" && apt-get download -q "${packages[@]/%/:$arch}" >&2)
  for deb in "$dir"/debs/*.deb; do dpkg -x "$deb" "$dir/root"; done
fi
cat > "$dir/pd" <<PD
#!/bin/sh
# Debian's Pd for $arch under $qemu (written by host/pd/tests/foreign_pd.sh).
LD_LIBRARY_PATH=$dir/root/usr/lib/$triplet:$dir/root/lib/$triplet \\
  exec $qemu -L $sysroot $dir/root/usr/lib/puredata/bin/pd -nrt "\$@"
PD
chmod +x "$dir/pd"
echo "$dir/pd"
