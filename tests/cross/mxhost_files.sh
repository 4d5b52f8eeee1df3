#!/usr/bin/env bash
# The runner's recording names and script bytes, on whichever system the
# build is for: Windows device names are refused there (and are plain names
# elsewhere); one file reached by two names is recorded once; a Ctrl-Z byte
# is an ordinary byte of a script, from a file or standard input; non-ASCII
# names (UTF-8 in the script) name the same files on every system.
# usage: mxhost_files.sh linux|windows MXHOST [RUNNER]
#   RUNNER runs a program of the target system (wine for Windows).
. "$(dirname "$0")/common.sh"

# Runs a script from a fresh folder; stdout and stderr land in out.log and
# err.log without CRs. With --stdin the script comes on standard input.
mxhost() { # SCRIPT-TEXT [--stdin]
  rm -rf run && mkdir run && cd run || exit 1
  printf '%s' "$1" >patch.mxs
  if [ "${2:-}" = --stdin ]; then
    $runner "$mxhost" - <patch.mxs >out.raw 2>err.raw
  else
    $runner "$mxhost" patch.mxs </dev/null >out.raw 2>err.raw
  fi
  local rc=$?
  tr -d '\r' <out.raw >out.log
  tr -d '\r' <err.raw >err.log
  cd ..
  return $rc
}
# Runs a script that records one signal into each FILE for one vector.
record_run() { # FILE...
  local script=$'new s sig~ 1\n'
  for f in "$@"; do script+="record s 0 $f"$'\n'; done
  mxhost "${script}run 1v"$'\n'
}
lines() { tr -d '\r' <"run/$1" | wc -l; }

# Device names, in any case, with any extension, in any folder part.
for name in NUL.txt nul.wav.txt sub/aux.txt COM1.txt CON.txt Lpt9.txt con/x.txt 'prn .txt'; do
  record_run "$name"
  rc=$?
  if [ "$system" = windows ]; then
    [ $rc = 1 ] && grep -q 'names a Windows device, not a file' run/err.log ||
      fail "device name $name: exit status $rc, \"$(cat run/err.log)\""
  else # a plain name here
    [ $rc = 0 ] && [ "$(lines "$name")" = 64 ] ||
      fail "name $name: exit status $rc, \"$(cat run/err.log)\""
  fi
done

# Two names for one file on Windows (case, a trailing dot), two files elsewhere.
for pair in "x.txt X.TXT" "sub/x.txt sub./x.txt"; do
  set -- $pair
  record_run "$1" "$2"
  rc=$?
  if [ "$system" = windows ]; then
    [ $rc = 1 ] && grep -q "patch.mxs:3: .*already being recorded, as \"$1\"" run/err.log ||
      fail "$1 and $2: exit status $rc, \"$(cat run/err.log)\""
  else
    [ $rc = 0 ] && [ "$(lines "$1")" = 64 ] && [ "$(lines "$2")" = 64 ] ||
      fail "$1 and $2: exit status $rc, \"$(cat run/err.log)\""
  fi
done

# A Ctrl-Z byte does not end a script: the lines after it run, and a wrong
# one is reported.
for how in file --stdin; do
  mxhost $'new s sig~ 1\n# a Ctrl-Z \x1a here\nassist s inlet 0\nbogus\n' $how
  rc=$?
  where=patch.mxs
  [ $how = --stdin ] && where=stdin
  [ $rc = 1 ] && [ "$(cat run/out.log)" = "s inlet 0: (no assist text)" ] &&
    grep -q "^$where:4: unknown command \"bogus\"" run/err.log ||
    fail "Ctrl-Z ($how): exit status $rc, \"$(cat run/out.log)\", \"$(cat run/err.log)\""
done

# Non-ASCII names, folders included, are the same names on every system.
record_run café.txt 'café/音.txt'
rc=$?
[ $rc = 0 ] && [ "$(lines café.txt)" = 64 ] && [ "$(lines 'café/音.txt')" = 64 ] ||
  fail "non-ASCII names: exit status $rc, \"$(cat run/err.log)\", files: $(cd run && find . | sort | tr '\n' ' ')"

[ $status = 0 ] && echo "ok   mxhost's recording names and script bytes ($system)"
exit $status
