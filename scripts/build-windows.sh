#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with MinGW-w64:
#   build-win32/app/gryadolet.exe   the 32-bit Windows program (PE32, GUI), which needs
#                                   nothing beside it on Windows;
#   build-win32/gryadolet-<version>.msi   its installer (packaging/windows);
#   build-win64/                    its 64-bit twin with the tests, which run under Wine
#                                   (scripts/test-windows.sh).
# WIN32_BUILD_DIR and WIN64_BUILD_DIR choose other directories.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
win32_dir="${WIN32_BUILD_DIR:-build-win32}"
win64_dir="${WIN64_BUILD_DIR:-build-win64}"
cmake -S . -B "$win32_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DGRYADOLET_BUILD_TESTS=OFF >/dev/null
cmake --build "$win32_dir" -j "$(nproc)"
cmake -S . -B "$win64_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRYADOLET_BUILD_TESTS=ON >/dev/null
cmake --build "$win64_dir" -j "$(nproc)"
echo "The Windows program: $win32_dir/app/gryadolet.exe"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win32_dir/CMakeCache.txt")"
echo "Its installer: $win32_dir/gryadolet-$version.msi"
