#!/usr/bin/env bash
# The OCR server beside the program: start to first right answer and
# resident memory by workers (1, 2, 4), for the Linux release server and, when
# it is built (make dist), the Windows server under Wine as the package runs it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
linux_server="$B/bench/service/lumiscribe-ocr-server"
windows_server="$B/win/service/lumiscribe-ocr-server.exe"
results="$B/bench/results"
mkdir -p "$results"
picture=tests/service/fixtures/chinese_line.png
expected=$(head -1 tests/service/fixtures/chinese_line.txt)
cache=$B/bench/CMakeCache.txt
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$cache")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$cache")
run() { /usr/bin/python3 bench/server_start_memory.py "$1" "$picture" "$expected" "$client_id" "$secret" -- "${@:2}"; }
{
  if [ -x "$linux_server" ]; then
    run "Linux server" "$linux_server"
  else
    echo "server_start_memory: $linux_server is not built"
  fi
  if [ -f "$windows_server" ]; then
    source scripts/wine-env.sh
    wineserver -p
    run "Windows server under Wine" wine "$windows_server" --tessdata 'Z:/usr/share/tesseract-ocr/5/tessdata'
    wineserver -k 2>/dev/null || true
  else
    echo "server_start_memory: $windows_server is not built (make dist)"
  fi
} | tee "$results/server_start_memory.txt"
