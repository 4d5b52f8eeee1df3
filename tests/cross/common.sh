# What every runner test in this folder starts with, sourced: its arguments
# (SYSTEM MXHOST [RUNNER], RUNNER running a program of the target system),
# a scratch folder it works in and removes at the end, and fail().
set -u
system=$1 mxhost=$2 runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0
fail() { echo "FAIL $*"; status=1; }
