#!/usr/bin/env bash
# Installs the Debian packages that building and testing Грядолет needs, when any of
# them is missing. Runs apt-get as root, or through sudo for another user.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev            # Qt 6 Widgets, the widget set the program draws with
  libxcb1-dev             # X requests of our own on Qt's connection: the window manager's hints
  libgtest-dev            # GoogleTest, for the toolkit's and the program's tests
  librsvg2-bin icoutils   # rsvg-convert renders the application icon from its SVG, icotool packs it
  fonts-dejavu-core       # a font with Cyrillic letters, whatever else is installed
  xvfb xdotool x11-apps   # a virtual X display, real X input and xwd for the end-to-end tests
  openbox x11-utils       # a real window manager for the end-to-end test of the frame, and xprop/xwininfo
  python3 python3-pyatspi at-spi2-core dbus   # reading the running program's windows back
  valgrind                # memcheck, for the leak check of a run of the program
  clang-14 libclang-rt-14-dev   # clang's libFuzzer and sanitizer runtimes, for fuzzing the form reader
  # The Windows program: MinGW-w64 for the 32-bit program (win32 threads) and for the
  # tests, 32-bit or of its 64-bit twin (POSIX threads, which GoogleTest needs), the
  # resource tools, and 64-bit Wine with fonts that have Cyrillic letters to run them.
  # Wine's 32-bit half comes from scripts/test-windows.sh where 32-bit code runs.
  g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  file                    # with wrestool (icoutils), checks the Windows program file
  wixl msitools           # build the Windows installer (an MSI package) and read it back
  wine wine64 fonts-liberation fonts-wine
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
# Another package manager (an automatic update, say) may hold dpkg's lock for a while:
# wait for it rather than fail.
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
