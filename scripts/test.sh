#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/install-deps.sh
echo "install took $(( $(date +%s) - start )) s"
preset="${QIRVANE_PRESET:-dev}"
if [ "${CI:-}" = "true" ]; then preset=ci; fi
# Includes follow the levels of src/app (scripts/feature-layers.txt); a second.
python3 scripts/feature-layers.test.py
python3 scripts/feature-layers.py
# Which files the include check below picks for a change; a second.
python3 scripts/include-check.test.py
# The record of each compile's peak memory and its check after the build; a second.
python3 scripts/compile-peaks.test.py
# CI also checks that each file and header a submission touches compiles on its own
# (the builds compile unity batches); QIRVANE_INCLUDE_CHECK=1 elsewhere,
# scripts/include-check.sh --all for the whole tree. It runs at the lowest priority
# beside the suites, so neither waits on an idle core (it slows them somewhat: they
# lose the cache when they wake), and its output is printed when it ends.
include_check=0; fuzz=0
if [ "$preset" = "ci" ] || [ "${QIRVANE_INCLUDE_CHECK:-}" = "1" ]; then include_check=1; fi
# CI also runs every fuzz target for a short, bounded time (QIRVANE_FUZZ=1 elsewhere):
# the ci preset builds them with the suites, against the library the suites test.
if [ "$preset" = "ci" ] || [ "${QIRVANE_FUZZ:-}" = "1" ]; then fuzz=1; fi

start=$(date +%s)
cmake --preset "$preset"
# The presets built outside CI (the package's release, the benchmarks, the developers'
# build) must cut the same unity batches as CI's, or a file that a batch lends an
# include here could fail there: CI configures them (a few seconds, nothing built) and
# compares their batches with its own.
if [ "$preset" = "ci" ]; then
  for other in release bench dev; do cmake --preset "$other" >/dev/null; done
  python3 scripts/unity-batches.py build/ci build/release build/bench build/dev
fi
cmake --build --preset "$preset" -j "$(nproc)"
built=$(date +%s)
echo "build took $((built - start)) s"

include_pid=""
if [ "$include_check" = 1 ]; then
  include_log=$(mktemp)
  { start=$(date +%s); rc=0; nice -n 19 bash scripts/include-check.sh || rc=$?
    echo "include check took $(( $(date +%s) - start )) s"; exit "$rc"; } >"$include_log" 2>&1 &
  include_pid=$!
fi
failed=0
# No compile outgrew the memory the preset gives a compile job (the build's job pool;
# the figures are in docs/ci.md).
python3 scripts/compile-peaks.py "build/$preset" || failed=1
ctest --preset "$preset" -j "$(nproc)" || failed=1
echo "tests took $(( $(date +%s) - built )) s"

# CI also installs the built tree into a throwaway prefix and starts the installed
# program against the backend it starts itself (QIRVANE_INSTALL_CHECK=1 elsewhere).
if [ "$failed" = 0 ] && { [ "$preset" = "ci" ] || [ "${QIRVANE_INSTALL_CHECK:-}" = "1" ]; }; then
  start=$(date +%s)
  bash scripts/install-check.sh "build/$preset" || failed=1
  echo "install check took $(( $(date +%s) - start )) s"
fi
if [ "$failed" = 0 ] && [ "$fuzz" = 1 ]; then
  start=$(date +%s)
  fuzz_build=""
  if [ "$preset" = "ci" ]; then fuzz_build="build/ci"; fi
  QIRVANE_FUZZ_BUILD="$fuzz_build" bash scripts/fuzz.sh "${QIRVANE_FUZZ_SECONDS:-10}" || failed=1
  echo "fuzzing took $(( $(date +%s) - start )) s"
fi
if [ -n "$include_pid" ]; then
  start=$(date +%s)
  wait "$include_pid" || failed=1
  cat "$include_log"
  rm -f "$include_log"
  echo "waited $(( $(date +%s) - start )) s for the include check after the other steps"
fi
if [ "$failed" = 1 ]; then exit 1; fi

# CI's preset already builds under the address, leak and undefined-behaviour
# sanitizers. Elsewhere QIRVANE_SANITIZE=1 runs the same tests
# in the optimised-for-speed asan preset after the developer build. Leak
# suppressions: tests/support/lsan.supp (set by both test presets).
if [ "${QIRVANE_SANITIZE:-}" = "1" ] && [ "$preset" != "ci" ]; then
  start=$(date +%s)
  cmake --preset asan
  cmake --build --preset asan -j "$(nproc)"
  built=$(date +%s)
  echo "sanitizer build took $((built - start)) s"
  ctest --preset asan -j "$(nproc)"
  echo "sanitizer tests took $(( $(date +%s) - built )) s"
fi
