#!/usr/bin/env bash
# Builds what is needed and starts the game: a window where a display exists, otherwise a
# headless autoplay against the integrated server that prints what happens.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >&2
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD_DIR/app/shorewild" "$@"
fi
exec "$BUILD_DIR/app/shorewild" --headless --autoplay "$@"
