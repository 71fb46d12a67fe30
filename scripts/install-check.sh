#!/usr/bin/env bash
# Install check (CI runs it after the suites): installs a built tree into a throwaway
# prefix and checks what a package would hold. The menu entry is valid, the icons are
# there, the command is lower case (qirvane, qirvane(1)) with qirvane-backend beside it,
# the installed backend answers and closes its store on SIGTERM, and the installed
# program, started offscreen with a throwaway HOME, starts that backend itself and
# reaches its first window. The backend it started stops on every way the program ends
# (its window closing, SIGTERM, SIGHUP, SIGINT, a kill, a lost X display), the program
# never uses or sends its key to a listener on the port that is not this user's backend,
# and its data folders are the user's alone. Ended under the running program, the
# backend comes back (on a free port when another listener took its own) and proves
# itself again, also when another's listener holds its port on the IPv6 loopback; two
# users (two homes) starting at the same moment both get their own backend and their
# window within seconds; a second login of the user (another display, one runtime folder)
# is told in a window of its own that the program is open on the first.
#   scripts/install-check.sh [build folder]     (build/ci by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
work=$(mktemp -d)
backend_pid=""
program_pid=""
foreign_pid=""
xvfb_pid=""
xvfb_pids=""
cleanup() {
  for pid in $program_pid "$backend_pid" "$foreign_pid" "$xvfb_pid" $xvfb_pids; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  # A backend the program started and failed to stop, found by its throwaway data folder.
  for pid in $(backend_pids); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
# The backends running on this run's data (none once every program has ended).
backend_pids() { pgrep -f -- "qirvane-backend serve --data $work/" || true; }
trap cleanup EXIT
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install check: $*" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/qirvane.desktop" || fail "the menu entry is not valid"
grep -q '^Icon=qirvane$' "$prefix/share/applications/qirvane.desktop" || fail "the menu entry names no icon"
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/qirvane.png" ] || fail "no ${size}px icon"
done
[ -x "$prefix/bin/qirvane" ] || fail "no qirvane command"
[ ! -e "$prefix/bin/Qirvane" ] || fail "the command is installed as Qirvane, not qirvane"
grep -q '^Exec=qirvane %u$' "$prefix/share/applications/qirvane.desktop" || fail "the menu entry does not start qirvane"
grep -q '^Name=Qirvane$' "$prefix/share/applications/qirvane.desktop" || fail "the menu entry is not named Qirvane"
[ -x "$prefix/bin/qirvane-backend" ] || fail "no qirvane-backend beside qirvane"
private_lib=""
for candidate in "$prefix"/lib/*/qirvane/libApp.so "$prefix"/lib/qirvane/libApp.so; do
  if [ -e "$candidate" ]; then private_lib="$candidate"; fi
done
[ -n "$private_lib" ] || fail "no library in its private folder"
for doc in share/doc/qirvane/copyright share/doc/qirvane/changelog.gz share/man/man1/qirvane.1.gz share/man/man1/qirvane-backend.1.gz; do
  [ -s "$prefix/$doc" ] || fail "no $doc"
done

# A free loopback port for this run, below the range the system hands out to outgoing
# connections (32768 and up here), so that no connection made meanwhile (by this check's
# programs or by anything else on the machine) can take it before a step binds it again.
port=$(python3 -c '
import random, socket
for _ in range(500):
    p = random.randrange(20000, 32000)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p))
    except OSError:
        s.close()
        continue
    print(p)
    break
')
[ -n "$port" ] || fail "no free loopback port"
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

# The installed backend on its own; SIGTERM ends it with its store closed (no -wal, -shm).
data="$work/backend/backend.sqlite"
mkdir -p "$work/backend"
"$prefix/bin/qirvane-backend" print-key --data "$data" --create >/dev/null || fail "the installed backend makes no key"
"$prefix/bin/qirvane-backend" serve --data "$data" --port "$port" >"$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do answers "http://127.0.0.1:$port/rest/v1/" && break; sleep 0.1; done
answers "http://127.0.0.1:$port/rest/v1/" || { cat "$work/backend.log" >&2; fail "the installed backend does not answer"; }
[ -e "$data-wal" ] || fail "the backend keeps no -wal file while it runs (the check below would prove nothing)"
kill -TERM "$backend_pid"
rc=0; wait "$backend_pid" || rc=$?
backend_pid=""
[ "$rc" = 0 ] || { cat "$work/backend.log" >&2; fail "the backend ended on SIGTERM with exit code $rc"; }
for f in "$data-wal" "$data-shm"; do [ ! -e "$f" ] || fail "the backend left $(basename "$f") on SIGTERM: its store was not closed"; done

# The installed program, as the user with HOME $home, in the background; QIRVANE_REPORT_FIRST_PAINT
# as given ("keep": it stays open). Extra environment as arguments.
home="$work/home"
mkdir -p "$home"
log="$work/program.log"
start_program() {
  local paint="$1"; shift
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$ASAN_OPTIONS" \
    QIRVANE_BACKEND_PORT="$port" QIRVANE_REPORT_FIRST_PAINT="$paint" "$@" \
    "$prefix/bin/qirvane" >"$log" 2>&1 &
  program_pid=$!
}
# Waits for the program's window (its first paint) and for it to use its own backend.
wait_window() {
  for _ in $(seq 1 1200); do grep -q "^first paint:" "$log" && break; kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  grep -q "^first paint:" "$log" || { cat "$log" >&2; fail "$1: the installed program showed no window"; }
  grep -q "started the local backend at http://127.0.0.1:$port" "$log" || { cat "$log" >&2; fail "$1: the installed program started no backend"; }
}
# Waits (at most 60 s) for the program to end; its exit code in $ended.
wait_program() {
  for _ in $(seq 1 600); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && { cat "$log" >&2; fail "$1: the installed program did not end"; }
  ended=0; wait "$program_pid" || ended=$?
  program_pid=""
}
# The backend the program started is gone, with its store closed.
backend_stopped() {
  local user_data="$home/.local/share/qirvane-backend/backend.sqlite"
  for _ in $(seq 1 100); do [ -z "$(backend_pids)" ] && break; sleep 0.1; done
  [ -z "$(backend_pids)" ] || { cat "$log" >&2; fail "$1: the backend the program started still runs after it ended"; }
  if answers "http://127.0.0.1:$port/rest/v1/"; then fail "$1: something still answers on the backend's port"; fi
  [ -s "$user_data" ] || fail "$1: the backend made no data file for the user"
  for f in "$user_data-wal" "$user_data-shm"; do [ ! -e "$f" ] || fail "$1: the backend left $(basename "$f"): its store was not closed"; done
}

# An older version left the app's data folder and its files open to others.
app_data="$home/.local/share/Qirvane"
mkdir -p "$app_data/media"
chmod 0755 "$app_data" "$app_data/media"
echo '{}' >"$app_data/qirvane_accounts.json"
echo 'x' >"$app_data/media/old.bin"
chmod 0644 "$app_data/qirvane_accounts.json" "$app_data/media/old.bin"

# Its window closing.
start_program 1
wait_program "a closed window"
[ "$ended" = 0 ] || { cat "$log" >&2; fail "the installed program did not run (exit code $ended)"; }
wait_window "a closed window"
backend_stopped "a closed window"

# The app's data folder is the user's alone: the older files are closed, and the ones this
# run made (the account databases, the lock) are too.
[ "$(stat -c %a "$app_data")" = 700 ] || fail "the app's data folder is $(stat -c %a "$app_data"), not 700"
open_entries=$(find "$app_data" -mindepth 1 \( -type d ! -perm 0700 \) -o \( -type f ! -perm 0600 \) -printf '%m %P\n')
[ -z "$open_entries" ] || fail "in the app's data folder, open to others: $open_entries"
ls "$app_data"/*.sqlite >/dev/null 2>&1 || fail "the program made no database in its data folder (the mode check saw none)"

# Ended from outside: each signal, and a kill that leaves it no say (the backend is tied to it).
for signal in TERM HUP INT KILL; do
  start_program keep
  wait_window "SIG$signal"
  kill "-$signal" "$program_pid"
  wait_program "SIG$signal"
  backend_stopped "SIG$signal"
done

# A lost display: the X server goes away under the program (Xvfb, when installed).
if command -v Xvfb >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$work/display")"
  [ "$display" != ":" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  start_program keep QT_QPA_PLATFORM=xcb DISPLAY="$display"
  wait_window "a lost display"
  kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  wait_program "a lost display"
  backend_stopped "a lost display"

  # Two logins of the user: two displays, one runtime folder (as a second graphical login
  # of one user gets). A start on the program's own display hands over and ends; one on
  # the other display says in a window there, at once, that the program is open.
  # Starts an Xvfb display; its name in $started_display.
  start_display() {
    exec 3>"$work/display-$1"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 >"$work/xvfb-$1.log" 2>&1 &
    xvfb_pids="$xvfb_pids $!"
    exec 3>&-
    for _ in $(seq 1 100); do [ -s "$work/display-$1" ] && break; sleep 0.1; done
    [ -s "$work/display-$1" ] || { cat "$work/xvfb-$1.log" >&2; fail "Xvfb did not start"; }
    started_display=":$(head -n 1 "$work/display-$1")"
  }
  start_display first; first_display=$started_display
  start_display second; second_display=$started_display
  mkdir -m 700 "$work/run"
  start_program keep QT_QPA_PLATFORM=xcb DISPLAY="$first_display" XDG_RUNTIME_DIR="$work/run"
  wait_window "two logins"
  # The same display: the running one takes it.
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=xcb DISPLAY="$first_display" XDG_RUNTIME_DIR="$work/run" \
    ASAN_OPTIONS="$ASAN_OPTIONS" QIRVANE_REPORT_FIRST_PAINT=keep "$prefix/bin/qirvane" >"$work/same.log" 2>&1 &
  same_pid=$!
  for _ in $(seq 1 100); do kill -0 "$same_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$same_pid" 2>/dev/null && { kill "$same_pid"; cat "$work/same.log" >&2; fail "two logins: a start on the program's own display did not hand over"; }
  rc=0; wait "$same_pid" || rc=$?
  [ "$rc" = 0 ] || { cat "$work/same.log" >&2; fail "two logins: a start on the program's own display ended with exit code $rc"; }
  # The other display: a window there says so, and the running one's window stays on its own.
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=xcb DISPLAY="$second_display" XDG_RUNTIME_DIR="$work/run" \
    ASAN_OPTIONS="$ASAN_OPTIONS" QIRVANE_REPORT_FIRST_PAINT=keep "$prefix/bin/qirvane" >"$work/other.log" 2>&1 &
  other_pid=$!
  program_pid="$program_pid $other_pid"
  told=""
  for _ in $(seq 1 50); do
    kill -0 "$other_pid" 2>/dev/null || break
    if command -v xwininfo >/dev/null; then
      DISPLAY="$second_display" xwininfo -root -children 2>/dev/null | grep -q '"Qirvane"' && { told=yes; break; }
    else
      grep -q "open for this user on another display" "$work/other.log" && { told=yes; break; }
    fi
    sleep 0.1
  done
  [ -n "$told" ] || { cat "$work/other.log" >&2; fail "two logins: a start on another display showed nothing there within 5 s"; }
  grep -q "open for this user on another display" "$work/other.log" || { cat "$work/other.log" >&2; fail "two logins: the window on the other display is not the one that says the program is open"; }
  grep -q "^first paint:" "$work/other.log" && fail "two logins: a second program ran beside the first"
  grep -q "a start on another display was told" "$log" || { cat "$log" >&2; fail "two logins: the running one did not answer the other display's start"; }
  kill -TERM "$other_pid"; wait "$other_pid" 2>/dev/null || true
  program_pid="${program_pid% *}"
  kill -TERM "$program_pid"
  wait_program "two logins"
  backend_stopped "two logins"
else
  echo "install check: no Xvfb here; the lost display and two logins are not checked" >&2
fi

# A listener of someone else on port $1 (of 127.0.0.1, or of the address $2): it answers
# every request with "{}" and writes down what it was sent (the key header, the
# authorization and the body) in foreign.log.
start_foreign() {
  local address="${2:-127.0.0.1}" url_host="${2:-127.0.0.1}"
  case "$address" in *:*) url_host="[$address]" ;; esac
  python3 - "$1" "$work/foreign.log" "$address" >"$work/foreign.out" 2>&1 <<'PY' &
import http.server, socket, socketserver, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with open(sys.argv[2], "a") as out:
            out.write(f"{self.command} {self.path} apikey={self.headers.get('apikey')} auth={self.headers.get('Authorization')} {body!r}\n")
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
    do_GET = do_POST = do_HEAD = answer
    def log_message(self, *args):
        pass
class Server(http.server.HTTPServer):
    allow_reuse_address = True
    address_family = socket.AF_INET6 if ":" in sys.argv[3] else socket.AF_INET
Server((sys.argv[3], int(sys.argv[1])), Answer).serve_forever()
PY
  foreign_pid=$!
  for _ in $(seq 1 100); do answers "http://$url_host:$1/" && break; sleep 0.1; done
  answers "http://$url_host:$1/" || { cat "$work/foreign.out" >&2; fail "the foreign listener does not answer"; }
}

# A listener of someone else on the port: it never gets this user's key or password,
# and the program says so on its log (its window shows that sync is not available).
start_foreign "$port"
start_program 1
wait_program "a foreign listener"
grep -q "what answers at http://127.0.0.1:$port is not this user's backend; nothing is sent to it" "$log" || { cat "$log" >&2; fail "the program took a foreign listener for its backend (or did not say where it answers)"; }
if grep -q "using the local backend\|started the local backend" "$log"; then cat "$log" >&2; fail "the program used a backend on a port held by another"; fi
if grep -q "apikey=local-" "$work/foreign.log" 2>/dev/null; then cat "$work/foreign.log" >&2; fail "the program sent its key to a foreign listener"; fi
[ -z "$(backend_pids)" ] || fail "a backend was left running beside the foreign listener"
kill "$foreign_pid"; wait "$foreign_pid" 2>/dev/null || true
foreign_pid=""

# This user's own backend, already running, proves itself and is used as it is.
user_data="$home/.local/share/qirvane-backend/backend.sqlite"
"$prefix/bin/qirvane-backend" serve --data "$user_data" --port "$port" >"$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 1 100); do answers "http://127.0.0.1:$port/rest/v1/" && break; sleep 0.1; done
start_program 1
wait_program "a running backend of the user's"
grep -q "using the local backend that already answers at http://127.0.0.1:$port" "$log" || { cat "$log" >&2; fail "the program did not use this user's own running backend"; }
answers "http://127.0.0.1:$port/rest/v1/" || fail "the program stopped a backend it had not started"
kill "$backend_pid"; wait "$backend_pid" 2>/dev/null || true
backend_pid=""
# The backend's data folder opened by hand is closed again at the next start.
backend_folder="$home/.local/share/qirvane-backend"
chmod 0755 "$backend_folder"
start_program 1
wait_program "an opened backend folder"
wait_window "an opened backend folder"
[ "$(stat -c %a "$backend_folder")" = 700 ] || fail "the backend's data folder stayed $(stat -c %a "$backend_folder") over a start"

# The port a program's backend listens on, from its log (the latest start).
backend_port() { grep -o "started the local backend at http://127.0.0.1:[0-9]*" "$1" | tail -n 1 | sed 's/.*://'; }
# Waits (at most 30 s) until the program's log tells of its backend's start the $2-th time.
wait_started() {
  for _ in $(seq 1 300); do
    [ "$(grep -c "started the local backend at" "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  cat "$1" >&2; fail "$3: the program's backend did not come back"
}
# The backends of one home's data.
home_backend_pids() { pgrep -f -- "qirvane-backend serve --data $1/" || true; }
port_free() { python3 -c 'import socket,sys; s=socket.socket(); s.bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null; }

# The backend ended under a running program, nothing taking the port: it comes back there.
start_program keep
wait_window "a backend ended"
kill -TERM $(home_backend_pids "$home")
wait_started "$log" 2 "a backend ended"
[ "$(backend_port "$log")" = "$port" ] || fail "a backend ended: it came back on port $(backend_port "$log"), not $port"
answers "http://127.0.0.1:$port/rest/v1/" || fail "a backend ended: the backend that came back does not answer"
kill -TERM "$program_pid"
wait_program "a backend ended"
backend_stopped "a backend ended"

# The backend ended under a running program on the usual port and a listener of someone
# else took the port before the program could look: the program sends it nothing, and
# this user's backend comes back on a free port and proves itself there. (The program is
# held while the port changes hands.)
: >"$work/foreign.log"
start_program keep QIRVANE_BACKEND_PORT=
wait_window_any() {
  for _ in $(seq 1 1200); do grep -q "started the local backend at" "$log" && break; kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  grep -q "started the local backend at" "$log" || { cat "$log" >&2; fail "$1: the installed program started no backend"; }
}
wait_window_any "a port taken meanwhile"
usual=$(backend_port "$log")
kill -STOP "$program_pid"
kill -TERM $(home_backend_pids "$home")
for _ in $(seq 1 100); do port_free "$usual" && break; sleep 0.1; done
start_foreign "$usual"
kill -CONT "$program_pid"
wait_started "$log" 2 "a port taken meanwhile"
moved=$(backend_port "$log")
[ "$moved" != "$usual" ] || { cat "$log" >&2; fail "a port taken meanwhile: the program took the foreign listener for its backend"; }
answers "http://127.0.0.1:$moved/rest/v1/" || fail "a port taken meanwhile: the backend on port $moved does not answer"
if grep -q "apikey=local-\|auth=Bearer\|password" "$work/foreign.log"; then cat "$work/foreign.log" >&2; fail "a port taken meanwhile: the program sent its key or a secret to the foreign listener"; fi
# Ends the program (SIGTERM) and then the foreign listener; the backend has gone with the program.
end_beside_foreign() {
  kill -TERM "$program_pid"
  wait_program "$1"
  for _ in $(seq 1 100); do [ -z "$(backend_pids)" ] && break; sleep 0.1; done
  [ -z "$(backend_pids)" ] || fail "$1: the backend still runs after the program ended"
  kill "$foreign_pid"; wait "$foreign_pid" 2>/dev/null || true
  foreign_pid=""
}
end_beside_foreign "a port taken meanwhile"

# Another's listener on the usual port of the IPv6 loopback only: the program's
# connections to 127.0.0.1 never reach it, and this user's backend takes a free port
# rather than share the number with it (never killed and started again on that port).
if python3 -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null; then
  default_port=54321
  for _ in $(seq 1 100); do port_free "$default_port" && break; sleep 0.1; done
  start_foreign "$default_port" ::1
  : >"$work/foreign.log"  # what it heard from here on (not the check that it answers)
  start_program keep QIRVANE_BACKEND_PORT=
  for _ in $(seq 1 100); do grep -q "started the local backend at" "$log" && break; kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  grep -q "started the local backend at" "$log" || { cat "$log" >&2; fail "a listener on [::1]: this user's backend was not proved within 10 s"; }
  beside=$(backend_port "$log")
  [ "$beside" != "$default_port" ] || { cat "$log" >&2; fail "a listener on [::1]: this user's backend shares port $default_port with it"; }
  answers "http://127.0.0.1:$beside/rest/v1/" || fail "a listener on [::1]: the backend on port $beside does not answer"
  [ ! -s "$work/foreign.log" ] || { cat "$work/foreign.log" >&2; fail "a listener on [::1]: the program sent it something"; }
  end_beside_foreign "a listener on [::1]"
else
  echo "install check: no IPv6 loopback here; a listener on [::1] is not checked" >&2
fi

# Two users (two homes) starting at the same moment on the usual port: each gets a
# backend of its own, proved, and its window within seconds (no start waits out the
# other's backend).
race_pids=()
for who in a b; do
  mkdir -p "$work/home-$who"
  env -i PATH=/usr/bin:/bin HOME="$work/home-$who" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="$ASAN_OPTIONS" \
    QIRVANE_REPORT_FIRST_PAINT=keep "$prefix/bin/qirvane" >"$work/race-$who.log" 2>&1 &
  race_pids+=($!)
done
program_pid="${race_pids[0]} ${race_pids[1]}"
race_ports=()
for who in a b; do
  race_log="$work/race-$who.log"
  for _ in $(seq 1 600); do grep -q "^first paint:" "$race_log" && grep -q "started the local backend at" "$race_log" && break; sleep 0.1; done
  grep -q "^first paint:" "$race_log" || { cat "$race_log" >&2; fail "two users at once: user $who got no window"; }
  grep -q "started the local backend at" "$race_log" || { cat "$race_log" >&2; fail "two users at once: user $who got no backend"; }
  painted=$(grep -o "^first paint: [0-9]*" "$race_log" | sed 's/.* //')
  [ "$painted" -lt 12000 ] || { cat "$race_log" >&2; fail "two users at once: user $who waited ${painted} ms for the window"; }
  race_ports+=("$(backend_port "$race_log")")
done
[ "${race_ports[0]}" != "${race_ports[1]}" ] || fail "two users at once: both were pointed at port ${race_ports[0]}"
for pid in "${race_pids[@]}"; do kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; done
program_pid=""
for _ in $(seq 1 100); do [ -z "$(backend_pids)" ] && break; sleep 0.1; done
[ -z "$(backend_pids)" ] || fail "two users at once: a backend still runs after its program ended"

echo "install check: the installed tree starts, reaches its window against its own backend, stops it on every way it ends, brings it back when it ends under the program, refuses a foreign one (and never shares its port with one on [::1]), survives two users starting at once, tells a second login of the user where it is open and keeps its data folders private"
