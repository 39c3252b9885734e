#!/usr/bin/env bash
# Photographs every screen at every window size the layout check covers (1280x720, 720x1280,
# 1920x1080, 1024x768, 2560x1080) into build/gallery/<screen>-<W>x<H>.png: the layout check's
# tour run in a window on a virtual display (Xvfb), so the pictures are what a player sees.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target shorewild e2e_tests --parallel "${SHOREWILD_JOBS:-$(nproc)}" >&2
out="$PWD/$BUILD_DIR/gallery"
rm -rf "$out"
mkdir -p "$out"
SHOREWILD_GALLERY_DIR="$out" SHOREWILD_ASSETS="$PWD/$BUILD_DIR/content" \
  xvfb-run -a -s "-screen 0 2600x1400x24" \
  "$BUILD_DIR/tests/e2e/e2e_tests" --gtest_filter='LayoutCheck.EveryScreenFitsEveryWindowSize'
echo "gallery: $(ls "$out" | wc -l) pictures in $out"
