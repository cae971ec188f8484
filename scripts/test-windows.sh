#!/usr/bin/env bash
# Builds the Windows program and its 64-bit twin (scripts/build-windows.sh), checks the
# 32-bit program file (format, imports, resources), and runs the twin's tests under
# Wine: the toolkit core's, the program on real Win32 windows, and the end-to-end run
# with real X input.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh
status=0
(cd "${WIN32_BUILD_DIR:-build-win32}" && ctest --output-on-failure) || status=$?
(cd "${WIN64_BUILD_DIR:-build-win64}" && ctest --output-on-failure) || status=$?
exit "$status"
