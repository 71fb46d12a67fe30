#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
preset="${QIRVANE_PRESET:-dev}"
if [ "${CI:-}" = "true" ]; then preset=ci; fi
start=$(date +%s)
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
built=$(date +%s)
echo "build took $((built - start)) s"
ctest --preset "$preset" -j "$(nproc)"
echo "tests took $(( $(date +%s) - built )) s"
