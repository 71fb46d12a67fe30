#!/usr/bin/env bash
# Builds the optimised tree and makes the Debian package of it:
# dist/qirvane_<version>_amd64.deb (the program, its library, the local backend, the menu
# entry and the icons). Install it with: sudo apt install ./dist/qirvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
start=$(date +%s)
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
out=build/release/package
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
mkdir -p dist
deb=$(find "$out" -maxdepth 1 -name 'qirvane_*_amd64.deb' | head -n 1)
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
cp "$deb" dist/
echo "package: dist/$(basename "$deb") in $(( $(date +%s) - start )) s"
dpkg-deb --field "dist/$(basename "$deb")" Package Version Depends
