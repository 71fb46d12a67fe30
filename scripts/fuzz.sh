#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers) and runs each for a bounded time from its seed corpus in fuzz/corpus,
# as many at once as the machine has cores (each target runs on one).
#   scripts/fuzz.sh            every target for 25 s (CI runs 10 s)
#   scripts/fuzz.sh 600        every target for ten minutes
#   scripts/fuzz.sh 600 fuzz_table_wire
# An input that fails is kept under build/fuzz/findings/<target>/; turn it into a test.
# QIRVANE_FUZZ_BUILD=build/ci runs the targets the ci preset built beside its suites,
# against the library they test, instead of building the fuzz preset (findings then
# under build/ci/findings/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
only="${2:-}"
# QIRVANE_FUZZ_OPT: the optimisation the fuzz preset builds with (-O1 unless set; -O0
# builds in half the time and runs fewer inputs a second, as CI's targets do).
# The same interceptor switch as the test presets (see tests/support/lsan.supp): the leak
# check at the end of a run stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}"
dir="${QIRVANE_FUZZ_BUILD:-}"
if [ -z "$dir" ]; then
  dir=build/fuzz
  cmake --preset fuzz -DCMAKE_CXX_FLAGS_DEBUG="${QIRVANE_FUZZ_OPT:--O1} -g0" >/dev/null
  cmake --build --preset fuzz -j "$(nproc)"
fi

run_one() {
  local target="$1" corpus="$2"
  local work="$dir/corpus/$target" findings="$dir/findings/$target" log="$dir/$target.log"
  mkdir -p "$work" "$findings"
  if "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" "$work" "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    echo "fuzz: $target ran $runs inputs in ${seconds} s, no failure"
  else
    echo "fuzz: $target FAILED; the input is in $findings" >&2
    tail -40 "$log" >&2
    return 1
  fi
}

slots="$(nproc)"
failures="$dir/failed-targets"
rm -f "$failures"
for corpus in fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  if [ -n "$only" ] && [ "$target" != "$only" ]; then continue; fi
  # Wait for a free core before starting the next target.
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  { run_one "$target" "$corpus" || echo "$target" >>"$failures"; } &
done
wait
if [ -s "$failures" ]; then
  echo "fuzz: failed: $(tr '\n' ' ' <"$failures")" >&2
  exit 1
fi
