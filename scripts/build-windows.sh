#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with MinGW-w64:
#   build-win32/app/gryadolet.exe   the 32-bit Windows program (PE32, GUI), which needs
#                                   nothing beside it on Windows;
#   build-win32/gryadolet-<version>.msi   its installer (packaging/windows);
#   build-win64/                    its 64-bit twin with the tests, which run under
#                                   64-bit Wine (scripts/test-windows.sh).
# With WINDOWS_TESTS=win32 the tests are built for the 32-bit program itself instead,
# in build-win32-tests/ (32-bit, with the POSIX thread model that GoogleTest needs);
# its end-to-end test runs build-win32/app/gryadolet.exe. WIN32_BUILD_DIR,
# WIN32_TESTS_BUILD_DIR and WIN64_BUILD_DIR choose other directories.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
win32_dir="${WIN32_BUILD_DIR:-build-win32}"
win32_tests_dir="${WIN32_TESTS_BUILD_DIR:-build-win32-tests}"
win64_dir="${WIN64_BUILD_DIR:-build-win64}"
cmake -S . -B "$win32_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DGRYADOLET_BUILD_TESTS=OFF >/dev/null
cmake --build "$win32_dir" -j "$(nproc)"
case "${WINDOWS_TESTS:-win64}" in
  win32)
    cmake -S . -B "$win32_tests_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686-posix.cmake \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRYADOLET_BUILD_TESTS=ON \
          -DGRYADOLET_WINDOWS_PROGRAM="$(realpath "$win32_dir/app/gryadolet.exe")" >/dev/null
    cmake --build "$win32_tests_dir" -j "$(nproc)"
    ;;
  win64)
    cmake -S . -B "$win64_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRYADOLET_BUILD_TESTS=ON >/dev/null
    cmake --build "$win64_dir" -j "$(nproc)"
    ;;
  *)
    echo "WINDOWS_TESTS is win32 or win64, not ${WINDOWS_TESTS}" >&2
    exit 2
    ;;
esac
echo "The Windows program: $win32_dir/app/gryadolet.exe"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win32_dir/CMakeCache.txt")"
echo "Its installer: $win32_dir/gryadolet-$version.msi"
