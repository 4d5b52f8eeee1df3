#!/usr/bin/env bash
# Tries a package folder (scripts/package.sh) as its users would: copied into
# an empty folder outside the sources, it must work on its own.
#   scripts/check-dist.sh [DIST]      (default: dist/)
# - runner/: the packaged mxhost, started with no environment beyond PATH and
#   from the unpacked folder, runs every packaged example and prints what the
#   package says it prints; the host libraries and modules it loads are the
#   unpacked ones (the dynamic loader's own report, LD_DEBUG=files, says so).
# - pd/: every help patch opens in Pd, with only the packaged library on
#   Pd's path, without an error (the help check of the Pd tests).
# - reference/: every picture a page shows is in the package.
# - host-formats/: every deliverable is there; the Windows runner, under
#   wine when it is installed, runs the Windows example with the packaged
#   DLLs and module.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "${1:-$root/dist}" && pwd)
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/mx-dist.XXXXXX")")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }

# Unpack: a tar archive of the folder, unpacked into the empty one.
tar -C "$dist" -cf "$work/dist.tar" .
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xf "$work/dist.tar"
pkg=$work/unpacked
clean_env=(env -i PATH=/usr/bin:/bin)

# ---- runner ----
runner=$pkg/runner
for example in "$runner"/examples/*.mxs; do
  name=$(basename "$example" .mxs)
  before=$status
  out=$work/out-$name
  mkdir "$out"
  if ! (cd "$pkg" && "${clean_env[@]}" LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-$name" \
        runner/bin/mxhost -o "$out" "runner/examples/$name.mxs" >"$out/$name.log" 2>"$out/err"); then
    fail "runner: $name.mxs: $(cat "$out/err")"
    continue
  fi
  cmp -s "$out/$name.log" "$runner/examples/$name.log" ||
    fail "runner: $name.mxs printed other output than the packaged $name.log"
  # Every host library and module loaded came from the unpacked folder.
  loaded=$(cat "$work/ld-$name".* | sed -n 's/.*calling init: \(.*\)$/\1/p' |
           grep -E 'libmaxapi|libmaxaudio|/externals/' | sort -u)
  [ -n "$loaded" ] || fail "runner: $name.mxs: no host library was reported loaded"
  while IFS= read -r file; do
    [ -z "$file" ] && continue
    case "$(realpath "$file")" in
      "$pkg"/*) ;;
      *) fail "runner: $name.mxs loaded $file, outside the unpacked package" ;;
    esac
  done <<<"$loaded"
  [ $status = "$before" ] && echo "runner: $name.mxs ran from the unpacked package"
done
# The run path is relative, never a folder of this machine.
runpath=$(readelf -d "$runner/bin/mxhost" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
[ "$runpath" = '$ORIGIN/../lib' ] || fail "runner: mxhost's run path is \"$runpath\""

# ---- Pd ----
pd=$(command -v pd || command -v puredata || true)
if [ -z "$pd" ]; then
  fail "pd: Pure Data is not installed (apt-get install --no-install-recommends puredata-core)"
elif bash "$root/host/pd/tests/check_help.sh" "$pd" "$pkg/pd/mx"; then
  echo "pd: every help patch opened from the packaged library"
else
  fail "pd: a help patch failed with only the packaged library on Pd's path"
fi
ls "$pkg"/pd/*.dek >/dev/null 2>&1 || fail "pd: no deken archive"

# ---- reference pages ----
for page in "$pkg"/reference/*.md; do
  while IFS= read -r picture; do
    [ -f "$pkg/reference/$picture" ] || fail "reference: $(basename "$page") shows $picture, missing"
  done < <(sed -n 's/.*](\(images\/[^)]*\)).*/\1/p' "$page")
done

# ---- host formats ----
while IFS= read -r class; do
  [ -f "$pkg/host-formats/windows/$class.mxe64" ] || fail "host-formats: $class.mxe64 missing"
done < <("$root/scripts/objects.sh" windows)
while IFS= read -r class; do
  [ -f "$pkg/host-formats/macos/$class.mxo/Contents/MacOS/$class" ] ||
    fail "host-formats: $class.mxo missing"
done < <("$root/scripts/objects.sh" macos)
windows=$pkg/host-formats/windows
if [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || command -v wine >/dev/null; then
  for example in "$windows"/*.mxs; do
    name=$(basename "$example" .mxs)
    if (cd "$windows" && MX_WINEPREFIX=$work/wineprefix \
        "$root/platform/windows/wine-run.sh" ./mxhost.exe -p . "$name.mxs" >"$work/$name-wine.log" 2>&1); then
      echo "host-formats: $name.mxs ran under wine"
    else
      fail "host-formats: $name.mxs under wine: $(cat "$work/$name-wine.log")"
    fi
  done
  WINEPREFIX=$work/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null || true
else
  echo "host-formats: wine is not installed: the Windows runner was not tried"
fi

[ $status -eq 0 ] && echo "the package works unpacked in an empty folder"
exit $status
