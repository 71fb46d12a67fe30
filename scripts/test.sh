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

# The same tests under the address, leak and undefined-behaviour sanitizers: in CI,
# or when QIRVANE_SANITIZE=1 (QIRVANE_SANITIZE=0 skips it in CI too). Leak
# suppressions: tests/support/lsan.supp (set by the asan test preset).
sanitize="${QIRVANE_SANITIZE:-}"
if [ -z "$sanitize" ] && [ "${CI:-}" = "true" ]; then sanitize=1; fi
if [ "$sanitize" = "1" ]; then
  start=$(date +%s)
  cmake --preset asan
  cmake --build --preset asan -j "$(nproc)"
  built=$(date +%s)
  echo "sanitizer build took $((built - start)) s"
  ctest --preset asan -j "$(nproc)"
  echo "sanitizer tests took $(( $(date +%s) - built )) s"
fi
