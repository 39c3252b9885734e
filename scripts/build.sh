#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, parallel). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DSHOREWILD_WERROR=$werror "$@"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
