#!/usr/bin/env bash
# Installs what is missing, builds Qirvane and starts it. Without a hosted backend
# (QIRVANE_BACKEND_URL and QIRVANE_BACKEND_KEY, or [backend] url/key in the app's
# preferences.ini) it first starts the local backend on 127.0.0.1 and points the app at it.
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
  mkdir -p "$(dirname "$data")"
  QIRVANE_BACKEND_KEY="$("$backend" print-key --data "$data")"
  export QIRVANE_BACKEND_KEY
  export QIRVANE_BACKEND_URL="http://127.0.0.1:$port"
  "$backend" serve --data "$data" --port "$port" --bind 127.0.0.1 &
  backend_pid=$!
  trap 'kill "$backend_pid" 2>/dev/null || true' EXIT
  sleep 0.5
  ./build/dev/src/host/Qirvane "$@"
  exit $?
fi
exec ./build/dev/src/host/Qirvane "$@"
