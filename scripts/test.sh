#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the toolkit's and the
# program's on Qt's offscreen platform, the end-to-end test under Xvfb, the leak check
# under valgrind and the form reader's fuzzer. Then the Debian package is built from
# build/, installed and started (scripts/test-package.sh). Then the whole tree is built
# once more with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ (or
# $SANITIZE_BUILD_DIR) and every test runs again there; any report fails its test.
# Last, the Windows program is cross-built and its tests run under Wine
# (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
normal_status=0
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)") || normal_status=$?
package_status=0
scripts/test-package.sh "${BUILD_DIR:-build}" || package_status=$?

# The sanitizer build runs even when a normal test failed, so that one run shows both.
SANITIZE=1 BUILD_DIR="${SANITIZE_BUILD_DIR:-build-asan}" scripts/build.sh
sanitized_status=0
(cd "${SANITIZE_BUILD_DIR:-build-asan}" && ctest --output-on-failure -j "$(nproc)") || sanitized_status=$?

windows_status=0
scripts/test-windows.sh || windows_status=$?

if [ "$normal_status" -ne 0 ] || [ "$package_status" -ne 0 ] || [ "$sanitized_status" -ne 0 ] ||
   [ "$windows_status" -ne 0 ]; then
  echo "Tests failed: normal build status $normal_status, package status $package_status," \
       "sanitizer build status $sanitized_status, Windows build status $windows_status" >&2
  exit 1
fi
