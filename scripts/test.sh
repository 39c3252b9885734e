#!/usr/bin/env bash
# Builds everything and runs every test (unit, integration, end-to-end, short fuzz runs), then
# the threaded tests again under ThreadSanitizer (scripts/tsan.sh; SHOREWILD_SKIP_TSAN=1 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
if [ "${SHOREWILD_SKIP_TSAN:-}" != "1" ]; then
  bash scripts/tsan.sh
fi
