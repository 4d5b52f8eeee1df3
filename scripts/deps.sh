#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the examples need,
# when they are missing. Needs root (or sudo) only when something is missing.
#   scripts/deps.sh              the Linux build's packages
#   scripts/deps.sh PACKAGE...   these instead, without recommended extras
#                                (the cross builds: scripts/cross.sh)
set -euo pipefail
packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
          libsndfile1-dev sox)
options=()
if [ $# -gt 0 ]; then
  packages=("$@")
  options=(--no-install-recommends)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
