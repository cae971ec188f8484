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
#
# GRYADOLET_LOGPIXELS, when set, is the DPI the prefix's screen reports (LogPixels),
# written when the prefix is made; a prefix made for another DPI is made again.
# GRYADOLET_XVFB_SCREEN is the virtual screen's size (1280x1024x24 unless set).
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
  dpi="${GRYADOLET_LOGPIXELS:-}"
  if [ ! -f "$prefix/.gryadolet-ready" ] || [ "$(cat "$prefix/.gryadolet-ready")" != "$dpi" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    if [ -n "$dpi" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
      wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    fi
    wineserver --wait
    echo "$dpi" > "$prefix/.gryadolet-ready"
  fi
) 9>"$prefix.lock"

# Xvfb picks a free display and writes its number once it accepts connections.
exec {announce}<> <(:)
Xvfb -displayfd "$announce" -screen 0 "${GRYADOLET_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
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
