#!/usr/bin/env bash
# Runs a command of the Windows build's tests under Wine, on a virtual X display of its
# own. The prefix is a 64-bit one, which runs 32-bit programs too where Wine's 32-bit
# half is installed (scripts/test-windows.sh):
#
#   under_wine.sh <wine-prefix> <command> [arguments...]
#
# e.g. `under_wine.sh build-win64/wine-prefix wine core_tests.exe`. The prefix is made
# on first use (wineboot takes about a quarter of a minute), with Wine drawing the
# windows' frames itself, as there is no window manager to draw them. The command's
# exit status is this script's; the X server and Wine's server end with it.
set -euo pipefail
prefix="$(realpath -m "$1")"
shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No .NET or browser engine: Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.gryadolet-ready" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wineserver --wait
    touch "$prefix/.gryadolet-ready"
  fi
) 9>"$prefix.lock"

# Xvfb picks a free display and writes its number once it accepts connections.
exec {announce}<> <(:)
Xvfb -displayfd "$announce" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver --kill >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
read -r -t 30 display <&"$announce" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

status=0
"$@" || status=$?
exit "$status"
