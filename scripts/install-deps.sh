#!/usr/bin/env bash
# Installs the Debian packages Qirvane builds and runs with, and those named as
# arguments (a script that needs more, as scripts/package.sh needs lintian, names
# them). Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libsqlite3-dev libssl-dev
  qcoro-qt6-dev qt6-websockets-dev
  qt6-pdf-dev qt6-charts-dev qt6-svg-dev
  nlohmann-json3-dev
  libxlsxwriter-dev libzip-dev zlib1g-dev
  libzxing-dev
  qt6-multimedia-dev
  qtkeychain-qt6-dev
  qt6-httpserver-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-core fonts-noto-extra fonts-urw-base35 fonts-font-awesome
  xvfb xauth
  dpkg-dev desktop-file-utils
  clang lld libfuzzer-14-dev
)
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
