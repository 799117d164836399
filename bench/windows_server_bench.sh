#!/usr/bin/env bash
# Recognition speed and accuracy of the Windows OCR server under Wine next to
# the Linux server, on the same rendered evaluation set, one worker each
# (the client and its figures are those of ocr_server_bench.py).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
linux_server="$B/bench/service/lumiscribe-ocr-server"
windows_server="$B/win/service/lumiscribe-ocr-server.exe"
for server in "$linux_server" "$windows_server"; do
  if [ ! -f "$server" ]; then
    echo "windows_server_bench: $server is not built (scripts/build bench winserver)" >&2
    exit 1
  fi
done
set_dir="$B/bench/ocr_eval"
results="$B/bench/results"
mkdir -p "$results"
/usr/bin/python3 service/tools/render_eval_set.py "$set_dir"
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/win/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/win/CMakeCache.txt")

source scripts/wine-env.sh
server_pid=""
stop_server() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  server_pid=""
}
trap 'stop_server; wine_env_stop' EXIT
wine_env_start

# Starts one server on a free port, waits for it, and runs the client.
measure() {
  local label=$1 log="$results/windows_server_bench_$1.log"
  shift
  local port
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$@" --listen "127.0.0.1:$port" --workers 1 2>"$log" &
  server_pid=$!
  for _ in $(seq 1 600); do
    grep -q "listening on" "$log" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.2
  done
  echo "== $label"
  /usr/bin/python3 bench/ocr_server_bench.py "$set_dir" "$port" "$client_id" "$secret" \
    "$results/windows_server_bench_$label.json" "$server_pid"
  stop_server
}

measure linux "$linux_server" --state-dir "$B/bench/ocr-state" |
  tee "$results/windows_server_bench_linux.txt"
measure windows-under-wine wine "$windows_server" \
  --tessdata 'Z:/usr/share/tesseract-ocr/5/tessdata' |
  tee "$results/windows_server_bench_windows.txt"
