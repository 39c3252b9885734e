#!/usr/bin/env bash
# Builds everything and runs every test (unit, integration, end-to-end, short fuzz runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
