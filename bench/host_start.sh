#!/usr/bin/env bash
# Host start to the first painted window, offscreen. Builds the optimised program
# (Release, its own build folder) unless QIRVANE_BIN points at one, starts it RUNS times and
# reports each figure and the median. Target: under 300 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-10}
BIN=${QIRVANE_BIN:-}
if [ -z "$BIN" ]; then
  cmake -S . -B build/bench-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
    -DQIRVANE_BUILD_TESTS=OFF -DQIRVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build build/bench-host --target Qirvane -j4 >/dev/null
  BIN=./build/bench-host/src/host/Qirvane
fi

# A throwaway home, so that a running Qirvane of the user is not asked instead.
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
export HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" XDG_CACHE_HOME="$HOME_DIR/cache"
export QT_QPA_PLATFORM=offscreen QIRVANE_REPORT_FIRST_PAINT=1

"$BIN" >/dev/null 2>&1 || true  # warm the file cache
figures=()
for _ in $(seq "$RUNS"); do
  line=$(QIRVANE_LAUNCH_NS=$(date +%s%N) "$BIN" 2>/dev/null | grep 'first paint:')
  figures+=("$(echo "$line" | awk '{print $3}')")
done
sorted=$(printf '%s\n' "${figures[@]}" | sort -n)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}')
echo "host start to first painted window (ms): $(echo "$sorted" | tr '\n' ' ')"
echo "median: ${median} ms (target < 300 ms)"
awk -v m="$median" 'BEGIN {exit !(m < 300)}'
