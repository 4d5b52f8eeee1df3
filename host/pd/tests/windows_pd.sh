#!/usr/bin/env bash
# Pd for Windows, built here from Debian's Pd source with mingw-w64 and run
# under wine: the real pd.dll that Windows modules link against, and pd.com,
# Pd's console program. Debian's source package is fetched with apt-get
# source (a deb-src line is added beside Debian's deb line when missing) and
# built with Pd's own makefile for MinGW (src/makefile.mingw), without ASIO
# (its SDK is not free). DIR/pd is then a program that takes Pd's arguments
# like the pd program.
# usage: windows_pd.sh DIR   (prints DIR/pd)
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$(cd "$here/../../../platform/windows" && pwd)/wine-run.sh
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -f "$dir/bin/pd.com" ] || [ ! -f "$dir/bin/pd.dll" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  if ! apt-get source --download-only --print-uris puredata >/dev/null 2>&1; then
    echo "windows_pd.sh: adding Debian's source lines to apt and updating" >&2
    for f in /etc/apt/sources.list.d/debian.sources; do
      [ -f "$f" ] && $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee -a /etc/apt/sources.list >/dev/null
    fi
    $sudo apt-get update -q >&2
  fi
  rm -rf "$dir/source"
  mkdir -p "$dir/source"
  (cd "$dir/source" && apt-get source --download-only -q puredata >&2)
  tar -C "$dir/source" -xf "$dir"/source/puredata_*.orig.tar.*
  src=$(find "$dir/source" -maxdepth 3 -name makefile.mingw -path '*/src/*' -printf '%h\n' | head -1)
  [ -n "$src" ] || { echo "windows_pd.sh: no src/makefile.mingw in Debian's Pd source" >&2; exit 1; }
  # The makefile's defaults, less ASIO; the cross tools by name. pd.com
  # links against pd.dll's import library, so the DLL comes first.
  host=x86_64-w64-mingw32
  make_pd() {
    (cd "$src" && make -f makefile.mingw CC=$host-gcc-posix CXX=$host-g++-posix \
       WINDRES=$host-windres STRIP="$host-strip --strip-unneeded" ASIOSRC= \
       ARCH_CFLAGS="-DPD -DPD_INTERNAL -DPA_USE_WMME -DWINVER=0x0502 -DUSEAPI_MMIO -DUSEAPI_PORTAUDIO -mms-bitfields" \
       "$@" >&2)
  }
  make_pd -j "$(nproc)" ../bin/pd.dll
  make_pd ../bin/pd.com
  mkdir -p "$dir/bin"
  # pd.dll takes the POSIX threads library from the mingw runtime's DLL.
  cp "$src/../bin/pd.dll" "$src/../bin/pd.com" /usr/$host/lib/libwinpthread-1.dll "$dir/bin/"
fi
# Pd's console text has Windows line ends, and wine's sound driver reports
# ALSA's complaints on a machine without sound (not Pd's): the program gives
# Pd's text alone, with Unix line ends, all on standard output.
cat > "$dir/pd" <<PD
#!/usr/bin/env bash
# Pd for Windows under wine (written by host/pd/tests/windows_pd.sh).
set -o pipefail
MX_WINEPREFIX=\${MX_WINEPREFIX:-$dir/wineprefix} $wine_run $dir/bin/pd.com "\$@" 2>&1 |
  tr -d '\r' | sed '/^ALSA lib/d'
PD
chmod +x "$dir/pd"
echo "$dir/pd"
