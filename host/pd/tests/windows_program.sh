#!/usr/bin/env bash
# Runs a Windows console program of the Pd tests (Pd's pd.com, mxhost.exe)
# under wine as the tests run a program of this machine: its text with Unix
# line ends, all on standard output (without wine's sound driver's ALSA
# complaints on a machine without sound), its exit status kept.
# A HOME other than the account's own (the library tests give Pd a fresh user
# folder so) holds the program's %AppData%: HOME/AppData/Roaming, where Pd for
# Windows looks for the user's externals (%AppData%\Pd). Wine sets %AppData%
# from its prefix's one user profile, so the program is started by cmd after
# "set APPDATA=...", as a Windows user would start it with another AppData;
# cmd reads the command line itself, so then no argument may hold a space or
# one of cmd's special characters.
# usage: windows_program.sh WINEPREFIX PROGRAM.EXE [ARGS...]
set -uo pipefail
export MX_WINEPREFIX=$1
shift
wine_run=$(cd "$(dirname "$0")/../../../platform/windows" && pwd)/wine-run.sh
windows_name() { printf 'Z:%s' "$(tr / '\\' <<<"$1")"; }
own_home=$(getent passwd "$(id -u)" | cut -d: -f6)
if [ -n "${HOME:-}" ] && [ -d "$HOME" ] && [ "$(cd "$HOME" && pwd -P)" != "$own_home" ]; then
  mkdir -p "$HOME/AppData/Roaming"
  appdata=$(windows_name "$(cd "$HOME" && pwd -P)/AppData/Roaming")
  program=$(windows_name "$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")")
  shift
  for arg in "$appdata" "$program" "$@"; do
    case $arg in
      *[[:space:]\&\|\<\>^%\"\(\)]*)
        echo "windows_program.sh: \"$arg\" cannot pass through cmd (with HOME=$HOME)" >&2
        exit 2 ;;
    esac
  done
  set -- cmd /c "set APPDATA=$appdata&&$program" "$@"
fi
"$wine_run" "$@" 2>&1 | tr -d '\r' | sed '/^ALSA lib/d'
