#!/usr/bin/env bash
# Builds the optimised tree and makes the Debian package of it:
# dist/qirvane_<version>_amd64.deb (the program, its library, the local backend, the menu
# entry, the icons, the manual pages, the copyright file and the changelog), stripped,
# and checks it with lintian (installed with the build's packages if missing).
# Install it with: sudo apt install ./dist/qirvane_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lintian
start=$(date +%s)
# Debian's hardening flags (fortify, stack protector, read-only relocations with
# BIND_NOW, position-independent programs) on top of the preset's optimisation; without
# -g, since the package ships stripped programs. QIRVANE_JOBS bounds the build's jobs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1" | sed -E 's/(^| )-g( |$)/ /g'; }
ldflags=$(flags LDFLAGS)
cmake --preset release -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset release -j "${QIRVANE_JOBS:-$(nproc)}"
# No compile outgrew the memory the preset gives a compile job (docs/ci.md).
python3 scripts/compile-peaks.py build/release
out=build/release/package
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
mkdir -p dist
deb=$(find "$out" -maxdepth 1 -name 'qirvane_*_amd64.deb' | head -n 1)
[ -n "$deb" ] || { echo "package: cpack made no package" >&2; exit 1; }
cp "$deb" dist/
echo "package: dist/$(basename "$deb") in $(( $(date +%s) - start )) s"
dpkg-deb --field "dist/$(basename "$deb")" Package Version Depends
# Debian's own check of the package: no error and no warning.
lintian --fail-on error,warning "dist/$(basename "$deb")"
echo "package: lintian found no error and no warning"
