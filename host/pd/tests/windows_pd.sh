#!/usr/bin/env bash
# Pd for Windows, built here from Debian's Pd source with mingw-w64 and run
# under wine: the real pd.dll that Windows modules link against, and pd.com,
# Pd's console program. Debian's source package is fetched with apt-get
# source (a deb-src line is added beside Debian's deb line when missing) and
# built with Pd's own makefile for MinGW (src/makefile.mingw), without ASIO
# (its SDK is not free). DIR/pd is then a program that takes Pd's arguments
# like the pd program; with MXHOST.EXE (the Windows build's runner), DIR/mxhost
# runs it so, in the same wine prefix: the Windows modules' results are
# compared with the Windows runner's, whose C library (rand() included) is
# theirs.
# usage: windows_pd.sh DIR [MXHOST.EXE]   (prints DIR/pd)
set -euo pipefail
dir=$1 mxhost=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The cross tools, make and xz for the build, wine to run it (the project's
# installer: it installs only what is missing).
"$here/../../../scripts/deps.sh" make xz-utils g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 wine64 >&2
if [ ! -f "$dir/bin/pd.com" ] || [ ! -f "$dir/bin/pd.dll" ]; then
  "$here/../../../scripts/deps.sh" --sources
  rm -rf "$dir/source"
  mkdir -p "$dir/source"
  (cd "$dir/source" && apt-get source --download-only -q puredata >&2)
  tar -C "$dir/source" -xf "$dir"/source/puredata_*.orig.tar.*
  src=$(find "$dir/source" -maxdepth 3 -name makefile.mingw -path '*/src/*' -printf '%h\n' | head -1)
  [ -n "$src" ] || { echo "windows_pd.sh: no src/makefile.mingw in Debian's Pd source" >&2; exit 1; }
  # The makefile's defaults, less ASIO; the cross tools by name. pd.com
  # links against pd.dll's import library, so the DLL comes first. Pd's own
  # compiler warnings go to DIR/build.log; its end is shown if the build fails.
  host=x86_64-w64-mingw32
  make_pd() {
    (cd "$src" && make -f makefile.mingw CC=$host-gcc-posix CXX=$host-g++-posix \
       WINDRES=$host-windres STRIP="$host-strip --strip-unneeded" ASIOSRC= \
       ARCH_CFLAGS="-DPD -DPD_INTERNAL -DPA_USE_WMME -DWINVER=0x0502 -DUSEAPI_MMIO -DUSEAPI_PORTAUDIO -mms-bitfields" \
       "$@" >>"$dir/build.log" 2>&1) ||
      { tail -n 40 "$dir/build.log" >&2; echo "windows_pd.sh: building Pd for Windows failed (all of it in $dir/build.log)" >&2; exit 1; }
  }
  echo "windows_pd.sh: building Pd for Windows from Debian's source (log: $dir/build.log)" >&2
  : >"$dir/build.log"
  make_pd -j "$(nproc)" ../bin/pd.dll
  make_pd ../bin/pd.com
  mkdir -p "$dir/bin"
  # pd.dll takes the POSIX threads library from the mingw runtime's DLL.
  cp "$src/../bin/pd.dll" "$src/../bin/pd.com" /usr/$host/lib/libwinpthread-1.dll "$dir/bin/"
fi
# DIR/pd runs pd.com under wine as the tests run a Pd of this machine
# (windows_program.sh); DIR/mxhost the same for MXHOST.EXE when given.
write_program() { # NAME PROGRAM.EXE
  printf '%s\n' '#!/usr/bin/env bash' "# $2 under wine (written by host/pd/tests/windows_pd.sh)." \
    "prefix=$(printf %q "$dir/wineprefix")" \
    "exec bash $(printf %q "$here/windows_program.sh") \"\${MX_WINEPREFIX:-\$prefix}\" $(printf %q "$2") \"\$@\"" \
    > "$dir/$1"
  chmod +x "$dir/$1"
}
write_program pd "$dir/bin/pd.com"
[ -n "$mxhost" ] && write_program mxhost "$mxhost"
echo "$dir/pd"
