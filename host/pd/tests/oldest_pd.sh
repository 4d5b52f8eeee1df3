#!/usr/bin/env bash
# The oldest Pd the library names (platform/baseline.txt): Debian 11's
# (bullseye) Pd 0.51.4 with Debian 11's own libraries (glibc 2.31, GCC 10's
# libstdc++), for this machine's processor, so that a module asking for a
# newer symbol version than that system has fails to load, as it would there. Its packages come
# through an apt configuration of its own in DIR (sources, lists and cache:
# the machine's apt is left as it is) and are unpacked into DIR/root; DIR/pd
# is then a program that takes Pd's arguments like the pd program and starts
# that Pd through the folder's own dynamic loader, on the folder's libraries
# alone. "-nrt": Pd's real-time watchdog would be started without that
# loader (it only guards real-time priority, unused in a batch run).
# usage: oldest_pd.sh DIR   (prints DIR/pd)
set -euo pipefail
dir=$1
baseline=$(dirname "$0")/../../../platform/baseline.txt
suite=$(awk '$1 == "codename" { print $2 }' "$baseline")
version=$(awk '$1 == "pd" { print $2 }' "$baseline")
[ -n "$suite" ] && [ -n "$version" ] || { echo "oldest_pd.sh: $baseline names no codename or pd" >&2; exit 1; }
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages=(puredata-core libc6 libstdc++6 libgcc-s1 libasound2 libjack-jackd2-0 libportaudio2
          libsamplerate0)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -x "$dir/root/usr/lib/puredata/bin/pd" ]; then
  rm -rf "$dir/apt" "$dir/debs" "$dir/root"
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/debs" "$dir/root"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    > "$dir/apt/sources.list"
  # No dpkg status: the packages of that release alone are candidates.
  apt=(-q -o "Dir::Etc::SourceList=$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
       -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
       -o Dir::State::status=/dev/null -o "APT::Architectures::=$arch")
  apt-get "${apt[@]}" update >&2
  (cd "$dir/debs" && apt-get "${apt[@]}" download "${packages[@]}" >&2)
  for deb in "$dir"/debs/*.deb; do dpkg -x "$deb" "$dir/root"; done
fi
loader=$(ls "$dir"/root/lib/"$triplet"/ld-linux*.so.* 2>/dev/null | head -1)
[ -n "$loader" ] || { echo "oldest_pd.sh: no dynamic loader in $dir/root/lib/$triplet" >&2; exit 1; }
got=$("$loader" --library-path "$dir/root/lib/$triplet:$dir/root/usr/lib/$triplet" \
      "$dir/root/usr/lib/puredata/bin/pd" -nrt -nogui -noaudio -nomidi -batch -version 2>&1 || true)
[[ $got == "Pd-$version "* ]] || { echo "oldest_pd.sh: $dir/root holds no Pd $version (it says: $got)" >&2; exit 1; }
cat > "$dir/pd" <<PD
#!/bin/sh
# Debian $suite's Pd $version on its own libraries (written by host/pd/tests/oldest_pd.sh).
exec $loader --library-path $dir/root/lib/$triplet:$dir/root/usr/lib/$triplet \\
  $dir/root/usr/lib/puredata/bin/pd -nrt "\$@"
PD
chmod +x "$dir/pd"
echo "$dir/pd"
