#!/usr/bin/env bash
# The project's one provisioning script: installs the Debian packages the
# build, the tests and the examples need, when they are missing, and sets up
# what apt needs for them (another processor's packages, Debian's source
# packages). Needs root (or sudo) only when something is missing.
#   scripts/deps.sh                      the Linux build's packages
#   scripts/deps.sh PACKAGE...           these instead, without recommended
#                                        extras (the cross builds); a
#                                        PACKAGE:ARCH of another processor
#                                        adds ARCH to dpkg first
#   scripts/deps.sh --arch ARCH          dpkg and apt know ARCH's packages
#                                        (apt-get download PACKAGE:ARCH)
#   scripts/deps.sh --sources            apt knows Debian's source packages
#                                        (apt-get source)
set -euo pipefail
llvm=$(cat "$(dirname "$0")/../platform/llvm-version")
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# add_architecture ARCH: dpkg and apt take ARCH's packages.
add_architecture() {
  [ "$1" = "$(dpkg --print-architecture)" ] && return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  echo "deps: adding the $1 architecture to dpkg and updating apt" >&2
  $sudo dpkg --add-architecture "$1"
  $sudo apt-get update -q >&2
}

# add_sources: a deb-src line beside each deb line, then apt's lists.
add_sources() {
  apt-get source --download-only --print-uris puredata >/dev/null 2>&1 && return 0
  echo "deps: adding Debian's source lines to apt and updating" >&2
  for f in /etc/apt/sources.list.d/debian.sources; do
    [ -f "$f" ] && $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee -a /etc/apt/sources.list >/dev/null
  fi
  $sudo apt-get update -q >&2
}

case "${1:-}" in
  --arch) add_architecture "${2:?--arch ARCH}"; exit 0 ;;
  --sources) add_sources; exit 0 ;;
esac

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-$llvm-dev libgtest-dev libbenchmark-dev
          libsndfile1-dev libexpat1-dev sox gnuplot-nox)
# Pure Data (the program and m_pd.h) for the Pd objects and their tests;
# without its recommends (the GUI and its Tk stack are not needed).
pd_packages=(puredata-core puredata-dev)
if [ $# -gt 0 ]; then
  packages=()
  pd_packages=("$@") # installed the same way: without recommends
  for p in "$@"; do
    if [[ $p == *:* ]]; then add_architecture "${p##*:}"; fi
  done
fi
is_missing() { ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do is_missing "$p" && missing+=("$p"); done
missing_pd=()
for p in "${pd_packages[@]}"; do is_missing "$p" && missing_pd+=("$p"); done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_pd[@]} -eq 0 ] && exit 0
# Tells what it installs, and apt's own progress goes to standard error: on a
# fresh machine this takes a few minutes.
echo "deps: installing the missing Debian packages: ${missing[*]} ${missing_pd[*]}" >&2
echo "deps: apt-get update" >&2
$sudo apt-get update -q >&2
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >&2
fi
if [ ${#missing_pd[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    "${missing_pd[@]}" >&2
fi
echo "deps: installed" >&2
