#!/usr/bin/env bash
# The one reader of objects.txt: checks every line and prints the objects,
# one a line, in the file's order. The build runs it too (cmake/objects.cmake),
# so the scripts and the build cannot read the file differently.
#   scripts/objects.sh [--targets] [--ordered] [FORMAT]   classes (with
#       --targets: their CMake targets, the class without "~"), of every
#       object or of those delivered as FORMAT; with --ordered, only those
#       ordered in FORMAT (marked "*" in objects.txt)
#   scripts/objects.sh --fields               every field, for the build:
#       target class folder entry formats pd_setup   (formats comma-separated
#       without their "*", or "-"; pd_setup, Pd's set-up function, is derived
#       from the class)
# Fails, naming the line, on a line it cannot read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The formats a line may name (objects.txt says what each means).
known_formats="pd windows macos"
mode=classes
case "${1:-}" in
  --targets) mode=targets; shift ;;
  --fields) mode=fields; shift ;;
esac
ordered=0
if [ "${1:-}" = --ordered ]; then
  ordered=1
  shift
fi
format=${1:-}
if [ -n "$format" ] && ! [[ " $known_formats " == *" $format "* ]]; then
  echo "objects.sh: unknown format \"$format\" (one of: $known_formats)" >&2
  exit 2
fi
awk -v format="$format" -v mode=$mode -v ordered=$ordered -v known="$known_formats" -v root="$root" '
  function fail(text) { printf "objects.txt:%d: %s\n", NR, text > "/dev/stderr"; bad = 1; exit 1 }
  function exists(path) { return system("test -f \"" path "\"") == 0 }
  BEGIN { split(known, k, " "); for (i in k) is_known[k[i]] = 1 }
  { sub(/#.*/, "") }
  NF == 0 { next }
  {
    if (NF != 4) fail("expected 4 fields (class folder entry formats), found " NF)
    class = $1; folder = $2; entry = $3; formats = $4
    if (class !~ /^[A-Za-z_][A-Za-z0-9_]*~?$/)
      fail("\"" class "\" is not a class name (a letter or _, then letters, digits and _, an optional ~ at the end)")
    target = class; sub(/~$/, "", target)
    if (target in seen) fail("a second object with the target \"" target "\"")
    seen[target] = 1
    if (folder !~ /^[A-Za-z0-9_][A-Za-z0-9_\/.-]*$/ || folder ~ /\.\./ || !exists(root "/" folder "/CMakeLists.txt"))
      fail("\"" folder "\" is not a folder of the project with a CMakeLists.txt")
    if (!exists(root "/" folder "/" target ".cpp")) fail("the binding " folder "/" target ".cpp does not exist")
    if (entry != "ext_main" && entry != "main") fail("entry \"" entry "\" is neither ext_main nor main")
    # A "*" marks a host format the object was ordered in.
    delete has
    delete has_ordered
    if (formats != "-") {
      n = split(formats, f, ",")
      for (i = 1; i <= n; i++) {
        name = f[i]
        if (sub(/\*$/, "", name)) {
          if (name != "windows" && name != "macos") fail("only a host format (windows, macos) can be marked ordered, not \"" f[i] "\"")
          has_ordered[name] = 1
        }
        if (!(name in is_known)) fail("format \"" f[i] "\" is none of: " known)
        has[name] = 1
      }
      gsub(/\*/, "", formats)
    }
    # Pd finds a class'"'"'s set-up function by its name: "~" becomes "_tilde".
    pd_setup = class; sub(/~$/, "_tilde", pd_setup); pd_setup = pd_setup "_setup"
    count++
    # Printed at the end, once every line has been read.
    if (mode == "fields") out[++shown] = target " " class " " folder " " entry " " formats " " pd_setup
    else if (format == "" || (ordered ? format in has_ordered : format in has)) out[++shown] = mode == "targets" ? target : class
  }
  END {
    if (bad) exit 1
    if (count == 0) { print "objects.txt declares no object" > "/dev/stderr"; exit 1 }
    for (i = 1; i <= shown; i++) print out[i]
  }
' "$root/objects.txt"
