#!/usr/bin/env bash
# Installs what is missing, builds Qirvane and starts it. Without a hosted backend
# (QIRVANE_BACKEND_URL and QIRVANE_BACKEND_KEY, or [backend] url/key in the app's
# preferences.ini) it first starts the local backend and points the app at it. The
# backend listens on 127.0.0.1 unless QIRVANE_BACKEND_BIND names another address (for
# other computers of a trusted network: the traffic is plain HTTP).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target Qirvane qirvane-backend

config_ini="${XDG_CONFIG_HOME:-$HOME/.config}/Qirvane/preferences.ini"
if [[ -z "${QIRVANE_BACKEND_URL:-}" ]] && ! grep -qs '^url=' "$config_ini"; then
  backend=./build/dev/src/localbackend/qirvane-backend
  data="${QIRVANE_BACKEND_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/qirvane-backend/backend.sqlite}"
  port="${QIRVANE_BACKEND_PORT:-54321}"
  bind="${QIRVANE_BACKEND_BIND:-127.0.0.1}"
  mkdir -p "$(dirname "$data")"
  QIRVANE_BACKEND_KEY="$("$backend" print-key --data "$data" --create)"
  export QIRVANE_BACKEND_KEY
  # This computer reaches the backend where it listens: on one that listens on every
  # address, at the loopback address of its family.
  case "$bind" in 0.0.0.0) host=127.0.0.1 ;; ::|::0) host=::1 ;; *) host="$bind" ;; esac
  [[ "$host" == *:* ]] && host="[$host]"
  export QIRVANE_BACKEND_URL="http://$host:$port"
  "$backend" serve --data "$data" --port "$port" --bind "$bind" &
  backend_pid=$!
  trap 'kill "$backend_pid" 2>/dev/null || true' EXIT
  sleep 0.5
  ./build/dev/src/host/Qirvane "$@"
  exit $?
fi
exec ./build/dev/src/host/Qirvane "$@"
