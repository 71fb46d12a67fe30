#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
preset="${QIRVANE_PRESET:-dev}"
if [ "${CI:-}" = "true" ]; then preset=ci; fi
# Includes follow the levels of src/app (scripts/feature-layers.txt); a second.
python3 scripts/feature-layers.test.py
python3 scripts/feature-layers.py
# Which files the include check below picks for a change; a second.
python3 scripts/include-check.test.py
start=$(date +%s)
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
built=$(date +%s)
echo "build took $((built - start)) s"
ctest --preset "$preset" -j "$(nproc)"
echo "tests took $(( $(date +%s) - built )) s"

# CI also installs the built tree into a throwaway prefix and starts the installed
# program against the backend it starts itself (QIRVANE_INSTALL_CHECK=1 elsewhere).
if [ "$preset" = "ci" ] || [ "${QIRVANE_INSTALL_CHECK:-}" = "1" ]; then
  start=$(date +%s)
  bash scripts/install-check.sh "build/$preset"
  echo "install check took $(( $(date +%s) - start )) s"
fi

# CI also checks that each file and header a submission touches compiles on its own
# (the builds above compile unity batches); QIRVANE_INCLUDE_CHECK=1 elsewhere,
# scripts/include-check.sh --all for the whole tree. CI also runs every fuzz target for
# a short, bounded time (QIRVANE_FUZZ=1 elsewhere). The include check runs beside the
# fuzz build: each leaves a core idle for long stretches on two cores (the check's
# configure and precompiled headers, the fuzz build's last batches); the fuzz targets
# then run alone, so each gets its core for its whole time.
include_check=0; fuzz=0
if [ "$preset" = "ci" ] || [ "${QIRVANE_INCLUDE_CHECK:-}" = "1" ]; then include_check=1; fi
if [ "$preset" = "ci" ] || [ "${QIRVANE_FUZZ:-}" = "1" ]; then fuzz=1; fi
# CI builds the targets unoptimised: a 10-second run needs no speed, a 2-core build
# needs the minutes.
if [ "$preset" = "ci" ]; then export QIRVANE_FUZZ_OPT="${QIRVANE_FUZZ_OPT:--O0}"; fi
checks=$(date +%s)
include_pid=""
if [ "$include_check" = 1 ]; then
  include_log=$(mktemp)
  { start=$(date +%s); rc=0; bash scripts/include-check.sh || rc=$?
    echo "include check took $(( $(date +%s) - start )) s"; exit "$rc"; } >"$include_log" 2>&1 &
  include_pid=$!
fi
failed=0
if [ "$fuzz" = 1 ]; then
  start=$(date +%s)
  QIRVANE_FUZZ_STEP=build bash scripts/fuzz.sh || failed=1
  echo "fuzz build took $(( $(date +%s) - start )) s"
fi
if [ -n "$include_pid" ]; then
  wait "$include_pid" || failed=1
  cat "$include_log"
  rm -f "$include_log"
fi
if [ "$failed" = 1 ]; then exit 1; fi
if [ "$fuzz" = 1 ]; then
  start=$(date +%s)
  QIRVANE_FUZZ_STEP=run bash scripts/fuzz.sh "${QIRVANE_FUZZ_SECONDS:-10}"
  echo "fuzz runs took $(( $(date +%s) - start )) s"
fi
if [ "$include_check" = 1 ] || [ "$fuzz" = 1 ]; then echo "include check and fuzzing took $(( $(date +%s) - checks )) s"; fi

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
