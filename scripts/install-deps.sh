#!/usr/bin/env bash
# Installs the Debian packages that building and testing Грядолет needs, when any of
# them is missing. Runs apt-get as root, or through sudo for another user.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev            # Qt 6 Widgets, the widget set the program draws with
  libgtest-dev            # GoogleTest, for the toolkit's and the program's tests
  librsvg2-bin            # rsvg-convert renders the application icon from its SVG
  fonts-dejavu-core       # a font with Cyrillic letters, whatever else is installed
  xvfb xdotool            # a virtual X display and real X input for the end-to-end test
  python3 python3-pyatspi at-spi2-core dbus   # reading the running program's windows back
  valgrind                # memcheck, for the leak check of a run of the program
  clang-14 libclang-rt-14-dev   # clang's libFuzzer and sanitizer runtimes, for fuzzing the form reader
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
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
