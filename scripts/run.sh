#!/usr/bin/env bash
# Installs what is missing, builds, and starts Грядолет on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start Грядолет from a desktop session (or run: xvfb-run build/app/gryadolet)." >&2
  exit 1
fi
exec "${BUILD_DIR:-build}/app/gryadolet"
