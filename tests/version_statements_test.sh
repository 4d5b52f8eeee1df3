#!/usr/bin/env bash
# check_version_statements.sh fails each wrong sentence, with the reason, and
# passes the true ones: a scratch tree with the project's platform table and
# Debian releases and one README of the sentences below.
#   version_statements_test.sh ROOT M_PD_H
set -u
root=$1 header=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/scripts" "$root/platform" "$root/platforms.txt" "$scratch/"
built=$(awk '/#define PD_(MAJOR|MINOR)_VERSION/ { v = v (v == "" ? "" : ".") $3 } END { print v }' "$header")
status=0
# sentence | what the check must say ("ok" for a true one)
while IFS='|' read -r sentence expected; do
  printf '# Notes\n\n%s\n' "$sentence" > "$scratch/README.md"
  got=$(bash "$root/tests/check_version_statements.sh" "$scratch" "$header" 2>&1)
  if { [ "$expected" = ok ] && [[ $got != *FAIL* ]]; } || { [ "$expected" != ok ] && [[ $got == *"$expected"* ]]; }; then
    echo "ok   $sentence"
  else
    echo "FAIL $sentence: expected \"$expected\", got:"; echo "$got"; status=1
  fi
done <<TABLE
Pd 0.51 and later load it, and it was built for Pd $built.|ok
Pd 0.50 and later load it.|the oldest Pd tried is
It runs in Pd 0.49.1.|Pd 0.49.1 is no Pd a run here tries
On Linux it needs Debian 10 (Raspberry Pi OS Buster) or later.|Debian 10 is no release whose Pd runs here
On Linux it needs Debian 11 (Raspberry Pi OS Buster) or later.|the oldest Raspberry Pi OS named is Bullseye
They need glibc 2.34 and GCC 10's libstdc++.|glibc 2.34 is no tried release's
They need glibc 2.31 and GCC 11's libstdc++.|GCC 11's libstdc++ is no tried release's
Debian 13's Pd64 0.55.2 runs them.|ok
It was run in Debian 11's Pd 0.53.1.|Debian 11's Pd is 0.51.4
Built for macOS 10.9 and later.|macOS 10.9 is not a version
The ARMv7 files are for the Pi 2 and later, the ARMv6 files for the Pi Zero and Pi 1.|ok
The ARMv7 files run on every Pi, the Pi 1 too.|ARMv7 is not the level of the Raspberry Pi 1
Linux, 32-bit ARM (Raspberry Pi OS 32-bit).|without its ARM level
The files end in \`.l_armv7\`.|.l_armv7 is no extension
TABLE
exit $status
