#!/usr/bin/env bash
# Builds the Debian packages into build/packages/ from the normal build (scripts/build.sh, install
# prefix /usr) with CPack: shorewild (the game), shorewild-server (the server as a service) and
# shorewild-data (the content pack both read). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
bash scripts/build.sh -DCMAKE_INSTALL_PREFIX=/usr "$@"
out="$(cd "$BUILD_DIR" && pwd)/packages"
rm -rf "$out"
mkdir -p "$out"
(cd "$BUILD_DIR" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
  cat "$out/cpack.log" >&2
  exit 1
}
# CPack stages each package in a folder beside them.
rm -rf "$out/_CPack_Packages"
ls -l "$out"/*.deb
