#!/usr/bin/env bash
# Install check (CI runs it after the suites): installs a built tree into a throwaway
# prefix and checks what a package would hold. The menu entry is valid, the icons are
# there, qirvane-backend stands beside Qirvane, the installed backend answers, and the
# installed program, started offscreen with a throwaway HOME, starts that backend itself
# and reaches its first window, then stops the backend when it quits.
#   scripts/install-check.sh [build folder]     (build/ci by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
work=$(mktemp -d)
backend_pid=""
cleanup() {
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/qirvane.desktop" || fail "the menu entry is not valid"
grep -q '^Icon=qirvane$' "$prefix/share/applications/qirvane.desktop" || fail "the menu entry names no icon"
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/qirvane.png" ] || fail "no ${size}px icon"
done
[ -x "$prefix/bin/Qirvane" ] || fail "no Qirvane program"
[ -x "$prefix/bin/qirvane-backend" ] || fail "no qirvane-backend beside Qirvane"
[ -f "$prefix/lib/qirvane/libApp.so" ] || fail "no library in lib/qirvane"

# A free loopback port for this run.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
answers() { python3 - "$1" <<'PY'
import sys, urllib.request, urllib.error
try:
    urllib.request.urlopen(sys.argv[1], timeout=2)
except urllib.error.HTTPError:
    pass  # any HTTP answer is an answer
except Exception:
    sys.exit(1)
PY
}
# The sanitizer builds' leak check would judge the program's exit here; the suites
# carry the leak check, this run checks the installed layout.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# The installed backend on its own.
data="$work/backend/backend.sqlite"
mkdir -p "$work/backend"
"$prefix/bin/qirvane-backend" print-key --data "$data" --create >/dev/null || fail "the installed backend makes no key"
"$prefix/bin/qirvane-backend" serve --data "$data" --port "$port" >"$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do answers "http://127.0.0.1:$port/rest/v1/" && break; sleep 0.1; done
answers "http://127.0.0.1:$port/rest/v1/" || { cat "$work/backend.log" >&2; fail "the installed backend does not answer"; }
kill "$backend_pid"; wait "$backend_pid" 2>/dev/null || true
backend_pid=""

# The installed program starts its own backend, shows its window, and stops the backend.
home="$work/home"
mkdir -p "$home"
log="$work/program.log"
env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$ASAN_OPTIONS" \
  QIRVANE_BACKEND_PORT="$port" QIRVANE_REPORT_FIRST_PAINT=1 \
  timeout 120 "$prefix/bin/Qirvane" >"$log" 2>&1 || { cat "$log" >&2; fail "the installed program did not run"; }
grep -q "started the local backend at http://127.0.0.1:$port" "$log" || { cat "$log" >&2; fail "the installed program started no backend"; }
grep -q "^first paint:" "$log" || { cat "$log" >&2; fail "the installed program showed no window"; }
[ -s "$home/.local/share/qirvane-backend/backend.sqlite" ] || fail "the backend made no data file for the user"
if answers "http://127.0.0.1:$port/rest/v1/"; then fail "the backend the program started still runs after it quit"; fi
echo "install check: the installed tree starts, reaches its window against its own backend and stops it"
