#!/usr/bin/env bash
# The code reader through the qrcode endpoint of lumiscribe-ocr-server
# (release build, one worker): codes right, codes seen in text, and time per
# 1920x1080 capture, on the code set rendered by
# service/tools/render_code_set.py (OCR_BENCH_SEED for a fresh one) and the
# OCR bench's text sets where it has rendered them.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
server="$B/bench/service/lumiscribe-ocr-server"
if [ ! -x "$server" ]; then
  echo "code_reader_bench: $server is not built (scripts/build bench)" >&2
  exit 1
fi
set_dir="$B/bench/code_eval${OCR_BENCH_SEED:+-$OCR_BENCH_SEED}"
results="$B/bench/results${OCR_BENCH_SEED:+/seed-$OCR_BENCH_SEED}"
mkdir -p "$results"
for tool in qrencode zint dmtxwrite; do
  command -v "$tool" >/dev/null || { echo "code_reader_bench: $tool is missing (scripts/setup)"; exit 0; }
done
LC_ALL=C.UTF-8 /usr/bin/python3 service/tools/render_code_set.py "$set_dir" ${OCR_BENCH_SEED:-1}

client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --workers 1 --learned none \
  --state-dir "$B/bench/ocr-state${OCR_BENCH_SEED:+-$OCR_BENCH_SEED}" 2>"$results/code_server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$results/code_server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$results/code_server.log" >&2; exit 1; }
  sleep 0.2
done
text_sets=()
for dir in "$B/bench/ocr_eval${OCR_BENCH_SEED:+-$OCR_BENCH_SEED}" "$B/bench/ocr_screen_eval"; do
  [ -d "$dir" ] && text_sets+=("$dir")
done
/usr/bin/python3 bench/code_reader_bench.py "$port" "$client_id" "$secret" "$server_pid" "$set_dir" \
  "${text_sets[@]}" | tee "$results/code_reader_bench.txt"
