#!/usr/bin/env bash
# Builds the threaded test binaries (platform, net, server, driver, app) under ThreadSanitizer into
# their own folder (build-tsan/, or $SHOREWILD_TSAN_BUILD_DIR) and runs their tests (label "tsan").
# A data race or a use of freed memory across threads fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${SHOREWILD_TSAN_BUILD_DIR:-build-tsan}
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DSHOREWILD_TSAN=ON -DSHOREWILD_DESKTOP=OFF -DSHOREWILD_BENCH=OFF \
  -DSHOREWILD_FUZZ=OFF -DSHOREWILD_WERROR=OFF "${launcher[@]}" "$@"
cmake --build "$BUILD_DIR" --parallel "${SHOREWILD_JOBS:-$(nproc)}" \
  --target sw_assets platform_tests net_tests server_tests driver_tests app_tests
# ASLR with high entropy makes older TSan runtimes abort at start ("unexpected memory mapping");
# setarch -R runs the tests without address randomisation where that is allowed.
runner=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  runner=(setarch "$(uname -m)" -R)
fi
# The tests inherit these (the cpp-httplib library is not instrumented: see the suppressions).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan-suppressions.txt"
"${runner[@]}" ctest --test-dir "$BUILD_DIR" -L tsan --output-on-failure --parallel "${SHOREWILD_JOBS:-$(nproc)}" --timeout 600
