#!/usr/bin/env bash
# The host operations, read from the host header: one line per operation,
#   <library> <name>
# library: "object" (declared MX_API) or "audio" (MX_AUDIO_API). Every list
# of operations in the build, the checks and the Pd build's renaming comes
# from here, so the header is the one list. Every operation is a function:
# a declaration must begin its line with its macro; the name is the last word
# before the first "(", on that line or a later one.
# Fails, naming the line, on a use of the macros it cannot read (comments and
# preprocessor lines aside).
# usage: list_operations.sh HOST_HEADER
set -euo pipefail
header=$1
[ -r "$header" ] || { echo "list_operations.sh: cannot read $header" >&2; exit 1; }
awk '
  function finish(text, lib, at,    head, name) {
    if (match(text, /[(;[]/) == 0) { bad = bad "\n  line " at ": no end of declaration"; return }
    if (substr(text, RSTART, 1) != "(") { bad = bad "\n  line " at ": not a function"; return }
    head = substr(text, 1, RSTART - 1)
    sub(/[ \t]+$/, "", head)
    if (match(head, /[A-Za-z_][A-Za-z_0-9]*$/) == 0) { bad = bad "\n  line " at ": no name"; return }
    name = substr(head, RSTART)
    print lib, name
    count++
  }
  /^#/ || /^[ \t]*\/\// { next }
  { sub(/\/\/.*/, "") }
  pending != "" {
    pending = pending " " $0
    if ($0 ~ /[(;[]/) { finish(pending, pending_lib, pending_at); pending = "" }
    next
  }
  /^(MX_API|MX_AUDIO_API)[ \t]/ {
    lib = $1 == "MX_API" ? "object" : "audio"
    text = $0
    sub(/^[A-Z_]+[ \t]+/, "", text)
    if (text ~ /[(;[]/) finish(text, lib, NR)
    else { pending = text; pending_lib = lib; pending_at = NR }
    next
  }
  /(^|[^A-Za-z_0-9])MX_(AUDIO_)?API([^A-Za-z_0-9]|$)/ {
    bad = bad "\n  line " NR ": the macro does not begin the line: " $0
  }
  END {
    if (pending != "") bad = bad "\n  line " pending_at ": declaration never ends"
    if (bad != "") { print "list_operations.sh: cannot read " FILENAME ":" bad > "/dev/stderr"; exit 1 }
    if (count == 0) { print "list_operations.sh: no operations in " FILENAME > "/dev/stderr"; exit 1 }
  }
' "$header"
