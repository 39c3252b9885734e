#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, parallel). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
launcher=()
if command -v ccache >/dev/null; then
  # Paths below the checkout are hashed relative to it, so worktrees and fresh clones share hits.
  export CCACHE_BASEDIR="$PWD"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DSHOREWILD_WERROR=$werror "${launcher[@]}" "$@"
cmake --build "$BUILD_DIR" --parallel "${SHOREWILD_JOBS:-$(nproc)}"
