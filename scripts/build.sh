#!/usr/bin/env bash
# Configures and builds Грядолет and its tests in build/ (or $BUILD_DIR). With SANITIZE=1
# it builds everything with AddressSanitizer and UndefinedBehaviorSanitizer instead, in
# build-asan/ (or $BUILD_DIR), a tree of its own, so that the normal build stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SANITIZE:-0}" = 1 ]; then
  build_dir="${BUILD_DIR:-build-asan}"
  sanitize=ON
else
  build_dir="${BUILD_DIR:-build}"
  sanitize=OFF
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DGRYADOLET_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
