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
# - runner/ never reaches into a build tree: no file of it names this
#   checkout, and an unpacked runner that lacks a module fails naming only
#   the unpacked folders.
# - host-formats/: every deliverable is there, in folders that hold
#   externals alone (nothing a user would copy with them); this project's MaxAPI.dll
#   and MaxAudio.dll only in the folder that says never to copy it; the
#   sources every deliverable was compiled from, as they were; the README's
#   word on the bundles' processors agrees with the bundles; and the Windows
#   runner, under wine when it is installed, runs each Windows example as the
#   README's command line does.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
llvm=$(cat "$root/platform/llvm-version")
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
# No build folder or source folder of this machine is written into the
# runner's files: a packaged runner never looks there.
if grep -rlF "$root/" "$runner" >"$work/named" 2>/dev/null; then
  fail "runner: files name this checkout: $(tr '\n' ' ' <"$work/named")"
fi
# An unpacked runner that lacks a module fails, naming only its own folders.
cp -R "$runner" "$work/partial"
class=$("$root/scripts/objects.sh" | head -1)
rm "$work/partial/externals/$class.so"
printf 'new a %s\n' "$class" >"$work/partial.mxs"
if (cd "$work" && "${clean_env[@]}" partial/bin/mxhost partial.mxs >/dev/null 2>"$work/partial.err"); then
  fail "runner: a runner without $class.so still made it"
elif ! grep -q "no external \"$class\" (looked for $work/partial/externals/$class.so" "$work/partial.err" ||
     grep -q "$root" "$work/partial.err"; then
  fail "runner: a runner without $class.so said: $(cat "$work/partial.err")"
else
  echo "runner: without $class.so it looked in its own folder only"
fi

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
for dek in "$pkg"/pd/*.dek; do
  for companion in sha256 txt; do
    [ -f "$dek.$companion" ] || fail "pd: $(basename "$dek") has no .$companion beside it"
  done
done
[ -f "$pkg/LICENSE" ] || fail "no LICENSE at the package's top"

# ---- reference pages ----
for page in "$pkg"/reference/*.md; do
  while IFS= read -r picture; do
    [ -f "$pkg/reference/$picture" ] || fail "reference: $(basename "$page") shows $picture, missing"
  done < <(sed -n 's/.*](\(images\/[^)]*\)).*/\1/p' "$page")
done

# ---- host formats ----
formats=$pkg/host-formats
wine_folder=$formats/windows/for-wine-here-never-copy-into-the-host
while IFS= read -r class; do
  [ -f "$formats/windows/externals/$class.mxe64" ] || fail "host-formats: $class.mxe64 missing"
done < <("$root/scripts/objects.sh" windows)
while IFS= read -r class; do
  [ -f "$formats/macos/externals/$class.mxo/Contents/MacOS/$class" ] ||
    fail "host-formats: $class.mxo missing"
done < <("$root/scripts/objects.sh" macos)
# The externals' folders hold externals and nothing else.
strays=$(find "$formats/windows/externals" -mindepth 1 -maxdepth 1 ! -name '*.mxe64'
         find "$formats/macos/externals" -mindepth 1 -maxdepth 1 ! -name '*.mxo')
[ -z "$strays" ] || fail "host-formats: besides externals: $strays"
for dll in MaxAPI.dll MaxAudio.dll; do
  found=$(find "$pkg" -iname "$dll")
  [ "$found" = "$wine_folder/$dll" ] || fail "host-formats: $dll is at: $found"
done
grep -q "never copy into the host" "$wine_folder/README.txt" ||
  fail "host-formats: the wine folder's README.txt does not say never to copy it"
# The sources: every file the deliverables' builds compiled, as it was.
# (the macOS bundles are built slice by slice, each in a folder of its own)
for build in build-windows build-macos/slice-x86_64 build-macos/slice-arm64; do
  commands=$root/$build/compile_commands.json
  [ -f "$commands" ] || { fail "host-formats: no $build/compile_commands.json to compare"; continue; }
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$commands" | sort -u | while IFS= read -r file; do
    case "$file" in
      "$root"/build*/*) ;; # made by the build
      "$root"/*) cmp -s "$file" "$formats/source/${file#"$root"/}" ||
                   echo "FAIL host-formats: source/${file#"$root"/} is not what $build compiled" ;;
    esac
  done
done | tee "$work/sources" | grep -q . && status=1
cat "$work/sources"
[ -f "$formats/source/host/include/max_api.h" ] || fail "host-formats: source/ has no host header"
# The README's one word on the bundles' processors: "x86-64 code only" while
# no bundle holds another, and arm64 named once one does.
archs=$(for bundle in "$formats"/macos/externals/*.mxo; do
          llvm-lipo-$llvm -archs "$bundle/Contents/MacOS/$(basename "$bundle" .mxo)"
        done | tr ' ' '\n' | grep . | sort -u | paste -sd' ')
if [ "$archs" = x86_64 ]; then
  grep -q "x86-64 code only" "$formats/README.md" ||
    fail "host-formats: the bundles hold x86-64 code only; the README does not say so"
else
  grep -q "x86-64 code only" "$formats/README.md" &&
    fail "host-formats: the bundles hold $archs; the README says x86-64 only"
  [[ " $archs " != *" arm64 "* ]] || grep -q "arm64" "$formats/README.md" ||
    fail "host-formats: the bundles hold arm64; the README does not say so"
fi
# The bundles through the packaged runner, as the README tells a user to run
# them (the results into a folder of the check's own); the runner must take
# the bundle, not the Linux module.
told=$(sed -n 's/^ *runner\/bin\/mxhost \(-p host-formats\/macos\/externals .*\)$/\1/p' "$formats/README.md")
if [ -z "$told" ]; then
  fail "host-formats: the README shows no run of the bundles"
else
  read -r -a args <<<"$told"
  args=("${args[@]/#\/tmp\/*/$work/macos-run}")
  mkdir -p "$work/macos-run"
  script=${args[-1]}
  if (cd "$pkg" && "${clean_env[@]}" runner/bin/mxhost "${args[@]}" >"$work/macos-run.log" 2>&1) &&
     (cd "$pkg" && "${clean_env[@]}" runner/bin/mxhost --list-modules "${args[@]:0:2}" "$script" |
        grep -q "host-formats/macos/externals/.*\.mxo$"); then
    echo "host-formats: the bundles ran through the packaged runner as the README says"
  else
    fail "host-formats: runner/bin/mxhost ${args[*]}: $(cat "$work/macos-run.log")"
  fi
fi
# The Windows runner, as the README tells a user to run it (the results into
# a folder of the check's own).
if [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || command -v wine >/dev/null; then
  told=$(sed -n 's/^ *\/usr\/lib\/wine\/wine64 mxhost\.exe //p' "$formats/README.md")
  [ "$told" = "$(sed -n 's/^ *\/usr\/lib\/wine\/wine64 mxhost\.exe //p' "$wine_folder/README.txt")" ] ||
    fail "host-formats: README.md and the wine folder's README.txt give other command lines"
  read -r -a args <<<"$told"
  for example in "$wine_folder"/*.mxs; do
    name=$(basename "$example" .mxs)
    run=()
    for ((i = 0; i < ${#args[@]}; i++)); do
      case "${args[i]}" in
        -o) run+=(-o "$work/wine-$name"); i=$((i + 1)) ;;
        *.mxs) run+=("$name.mxs") ;;
        *) run+=("${args[i]}") ;;
      esac
    done
    mkdir -p "$work/wine-$name"
    # Every file the script records must be there afterwards.
    missing=""
    if (cd "$wine_folder" && MX_WINEPREFIX=$work/wineprefix \
        "$root/platform/windows/wine-run.sh" ./mxhost.exe "${run[@]}" >"$work/$name-wine.log" 2>&1); then
      while read -r _ _ _ file; do
        [ -s "$work/wine-$name/$file" ] || missing+=" $file"
      done < <(grep '^record ' "$example" | tr -d '\r')
    else
      missing=" (the run failed)"
    fi
    if [ -z "$missing" ]; then
      echo "host-formats: $name.mxs ran under wine as the README says"
    else
      fail "host-formats: $name.mxs under wine (mxhost.exe ${run[*]}): missing$missing: $(cat "$work/$name-wine.log")"
    fi
  done
  WINEPREFIX=$work/wineprefix /usr/lib/wine/wineserver -k 2>/dev/null || true
else
  echo "host-formats: wine is not installed: the Windows runner was not tried"
fi

[ $status -eq 0 ] && echo "the package works unpacked in an empty folder"
exit $status
