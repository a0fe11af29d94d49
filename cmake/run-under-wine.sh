#!/usr/bin/env bash
# Runs a Windows program under wine for the tests: in a prefix of their own, made on first use
# (once, however many tests start at the same time), without wine's debug output, and with the
# folder of the build's DLLs (libusb-1.0.dll) on the path of the program and of those it starts.
# Usage: run-under-wine.sh <dll-folder> <program.exe> [arguments...]
#        run-under-wine.sh <dll-folder>   (only makes the prefix)
set -euo pipefail
# Wine's drive Z: is the root of the file system.
dll_folder="$1"
export WINEPATH="Z:${dll_folder//\//\\}"
shift
export WINEPREFIX="${FX2TOOLS_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/fx2tools-wine}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
      "$wine" wineboot -i >/dev/null 2>&1
      /usr/lib/wine/wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if (($# == 0)); then
  exit 0
fi
exec "$wine" "$@"
