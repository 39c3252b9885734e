#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop window need.
# Idempotent: only missing packages are installed, and apt's lists are refreshed only then.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libprotobuf-dev protobuf-compiler
  libasio-dev
  libcurl4-openssl-dev
  libcpp-httplib-dev
  nlohmann-json3-dev
  libsodium-dev
  libsqlite3-dev sqlite3
  postgresql libpqxx-dev
  libspdlog-dev
  libglm-dev
  libcli11-dev
  libsdl2-dev libsdl2-image-dev libepoxy-dev
  libimgui-dev libstb-dev
  libopenal-dev libsndfile1-dev
  fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri
  libtinygltf-dev
  ccache clang-tidy zzuf
  help2man lintian
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
