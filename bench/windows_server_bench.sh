#!/usr/bin/env bash
# Recognition time of the Windows OCR server under Wine next to the Linux
# server (release builds, one worker each) on the committed recognition
# fixtures. Skipped when the Windows server is not built (scripts/build
# winserver, or make dist).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
linux_server="$B/bench/service/lumiscribe-ocr-server"
windows_server="$B/win/service/lumiscribe-ocr-server.exe"
if [ ! -f "$windows_server" ] || [ ! -x "$linux_server" ]; then
  echo "windows_server_bench: skipped, $windows_server or $linux_server is not built"
  exit 0
fi
pictures=(tests/service/fixtures/capture_44.bmp tests/service/fixtures/chinese_line.png
  tests/service/fixtures/english_line.jpg)
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/win/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/win/CMakeCache.txt")
results="$B/bench/results"
mkdir -p "$results"
source scripts/wine-env.sh
server_pid=""
stop_server() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  server_pid=""
}
trap stop_server EXIT

# Starts one server on a free port, waits until it listens, measures it.
measure() {
  local log=$1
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
  /usr/bin/python3 bench/server_speed.py "$port" "$server_pid" "$client_id" "$secret" "${pictures[@]}"
  stop_server
}

{
  echo "Linux server:"
  measure "$results/windows_server_bench_linux.log" "$linux_server" --state-dir "$B/bench/ocr-state"
  echo "Windows server under Wine:"
  measure "$results/windows_server_bench_windows.log" wine "$windows_server" \
    --state-dir 'C:\lumiscribe-bench-state' --tessdata 'Z:/usr/share/tesseract-ocr/5/tessdata'
} | tee "$results/windows_server_bench.txt"
