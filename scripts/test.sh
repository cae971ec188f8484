#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the toolkit's and the
# program's on Qt's offscreen platform, and the end-to-end test under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
