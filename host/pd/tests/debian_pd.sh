#!/usr/bin/env bash
# A Debian release's own Pd with that release's own libraries, for this
# machine's processor, so that the modules load as they would on that
# system (a module asking for a newer symbol version than that system has
# fails to load there):
#   bullseye  Debian 11's Pd 0.51.4 (glibc 2.31, GCC 10's libstdc++): the
#             oldest Pd the library names
#   trixie    Debian 13's Pd 0.55.2 (puredata-core) and its double-precision
#             Pd64 0.55.2 (puredata64-core): the newest
# (platform/debian-pds.txt names them, their Pds' versions and packages).
# Its packages come through an apt configuration of its own in DIR (sources,
# lists and cache: the machine's apt is left as it is) and are unpacked into
# DIR/root; DIR/pd (and DIR/pd64 for a release that has one) is then a
# program that takes Pd's arguments like the pd program and starts that Pd
# through the folder's own dynamic loader, on the folder's libraries alone.
# "-nrt": Pd's real-time watchdog would be started without that loader (it
# only guards real-time priority, unused in a batch run).
# With PLATFORM (a platform of platforms.txt whose Pd runs under
# qemu-user), the Pd of that platform's processor, its loader started by
# qemu-user.
# usage: debian_pd.sh DIR bullseye|trixie [PLATFORM]   (prints DIR/pd, or
#                                            DIR/pd64 with PROGRAM=pd64)
set -euo pipefail
dir=$1 suite=$2 platform=${3:-} program=${PROGRAM:-pd}
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
emulator=""
if [ -n "$platform" ]; then
  platforms=$(cd "$(dirname "$0")/../../../scripts" && pwd)/platforms.sh
  emulator=$("$platforms" --get "$platform" qemu)
  [ "$emulator" != - ] || { echo "debian_pd.sh: the $platform Pd does not run under qemu-user (platforms.txt)" >&2; exit 2; }
  "$(dirname "$platforms")/deps.sh" qemu-user >&2
  arch=$("$platforms" --get "$platform" debian)
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
fi
libraries=(libc6 libstdc++6 libgcc-s1 libjack-jackd2-0 libportaudio2 libsamplerate0)
# The release's Pd, its programs and packages: platform/debian-pds.txt.
releases=$(dirname "$0")/../../../scripts/debian-pds.sh
version=$("$releases" --get "$suite" pd) || exit 2
read -r -a programs <<<"$("$releases" --get "$suite" programs)"
read -r -a packages <<<"$("$releases" --get "$suite" packages)"
[[ " ${programs[*]} " == *" $program "* ]] \
  || { echo "debian_pd.sh: Debian $suite has no $program (${programs[*]})" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -x "$dir/root/usr/lib/puredata/bin/${programs[-1]}" ]; then
  rm -rf "$dir/apt" "$dir/debs" "$dir/root"
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/debs" "$dir/root"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    > "$dir/apt/sources.list"
  # No dpkg status: the packages of that release alone are candidates.
  apt=(-q -o "Dir::Etc::SourceList=$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
       -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
       -o Dir::State::status=/dev/null -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch")
  apt-get "${apt[@]}" update >&2
  (cd "$dir/debs" && apt-get "${apt[@]}" download "${packages[@]}" "${libraries[@]}" >&2)
  for deb in "$dir"/debs/*.deb; do dpkg -x "$deb" "$dir/root"; done
fi
# The loader sits in /lib before Debian 12 merged /lib into /usr/lib.
loader=
for file in "$dir"/root/lib/"$triplet"/ld-linux*.so.* "$dir"/root/usr/lib/"$triplet"/ld-linux*.so.*; do
  if [ -e "$file" ]; then loader=$file; break; fi
done
[ -n "$loader" ] || { echo "debian_pd.sh: no dynamic loader in $dir/root" >&2; exit 1; }
library_path=$dir/root/lib/$triplet:$dir/root/usr/lib/$triplet
for name in "${programs[@]}"; do
  got=$($emulator "$loader" --library-path "$library_path" "$dir/root/usr/lib/puredata/bin/$name" \
        -nrt -nogui -noaudio -nomidi -batch -verbose -version 2>&1 || true)
  # Pd from 0.54 says its float size when verbose; an older one is 32-bit.
  floats=32
  [[ $got == *"float precision = 64 bits"* ]] && floats=64
  want=32
  [ "$name" = pd64 ] && want=64
  grep -q "^Pd-$version " <<<"$got" && [ $floats = $want ] \
    || { echo "debian_pd.sh: $dir/root holds no $want-bit Pd $version as $name (it says: $got)" >&2; exit 1; }
  cat > "$dir/$name" <<PD
#!/bin/sh
# Debian $suite's $name $version for $arch on its own libraries (written by host/pd/tests/debian_pd.sh).
exec $emulator $loader --library-path $library_path \\
  $dir/root/usr/lib/puredata/bin/$name -nrt "\$@"
PD
  chmod +x "$dir/$name"
done
echo "$dir/$program"
