#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the examples need,
# when they are missing. Needs root (or sudo) only when something is missing.
#   scripts/deps.sh              the Linux build's packages
#   scripts/deps.sh PACKAGE...   these instead, without recommended extras
#                                (the cross builds: scripts/cross.sh)
set -euo pipefail
packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
          libsndfile1-dev libexpat1-dev sox gnuplot-nox)
# Pure Data (the program and m_pd.h) for the Pd objects and their tests;
# without its recommends (the GUI and its Tk stack are not needed).
pd_packages=(puredata-core puredata-dev)
if [ $# -gt 0 ]; then
  packages=()
  pd_packages=("$@") # installed the same way: without recommends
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
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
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
