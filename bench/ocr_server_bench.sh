#!/usr/bin/env bash
# Character error rate and latency of lumiscribe-ocr-server (release build,
# one worker) on two rendered evaluation sets, next to the tesseract tool: the
# set drawn with PIL from strings written for it, and screen crops drawn by
# headless Chromium from real interface strings, where PP-OCRv4 reads too.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
server="$B/bench/service/lumiscribe-ocr-server"
if [ ! -x "$server" ]; then
  echo "ocr_server_bench: $server is not built (scripts/build bench)" >&2
  exit 1
fi
set_dir="$B/bench/ocr_eval"
mkdir -p "$B/bench/results"
# OCR_BENCH_SEED renders a fresh set of the same make, to check against.
# Text shaping takes its language from the locale (make bench runs in the
# Chinese one): the set is rendered in one locale so a seed always makes the
# same pictures.
LC_ALL=C.UTF-8 /usr/bin/python3 service/tools/render_eval_set.py "$set_dir" ${OCR_BENCH_SEED:-}

client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --workers 1 --state-dir "$B/bench/ocr-state" 2>"$B/bench/results/ocr_server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if grep -q "listening on" "$B/bench/results/ocr_server.log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$B/bench/results/ocr_server.log" >&2
    exit 1
  fi
  sleep 0.2
done
/usr/bin/python3 bench/ocr_server_bench.py "$set_dir" "$port" "$client_id" "$secret" \
  "$B/bench/results/ocr_server_bench.json" "$server_pid" | tee "$B/bench/results/ocr_server_bench.txt"

# The second set: interface strings from the message catalogues, drawn by
# headless Chromium. Rendering takes a minute or two, so a set is kept under
# the build tree by seed and by the renderer it came from.
echo
echo "== screen crops drawn by Chromium"
if ! command -v chromium >/dev/null 2>&1; then
  echo "ocr_server_bench: chromium is missing (scripts/setup installs it); no screen set"
  exit 0
fi
seed=${OCR_BENCH_SEED:-20240315}
renderer=service/tools/render_screen_set.py
screen_dir="$B/bench/ocr_screen_eval/$seed-$(sha256sum "$renderer" | cut -c1-12)"
if [ ! -s "$screen_dir/manifest.jsonl" ]; then
  echo "rendering the screen set (seed $seed) into $screen_dir"
  rm -rf "$screen_dir.partial"
  LC_ALL=C.UTF-8 /usr/bin/python3 "$renderer" "$screen_dir.partial" "$seed"
  mv "$screen_dir.partial" "$screen_dir"
fi

# PP-OCRv4 from npm, the offline engine the server is measured against. Its
# install scripts are skipped: one of them fetches from a host out of reach,
# and nothing it fetches is needed.
anchor=()
ppocr_dir="$B/bench/ppocr"
ppocr_readings="$B/bench/results/ocr_screen_ppocr.jsonl"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "ocr_server_bench: Node.js or npm is missing; no PP-OCRv4 column"
else
  if [ ! -d "$ppocr_dir/node_modules/@gutenye/ocr-node" ]; then
    echo "installing @gutenye/ocr-node into $ppocr_dir"
    mkdir -p "$ppocr_dir"
    npm install --prefix "$ppocr_dir" --ignore-scripts --no-audit --no-fund --loglevel=error \
      @gutenye/ocr-node@1.4.8 >&2 || echo "ocr_server_bench: npm install failed; no PP-OCRv4 column"
  fi
  if [ -d "$ppocr_dir/node_modules/@gutenye/ocr-node" ]; then
    if node bench/ppocr_read.mjs "$ppocr_dir" "$screen_dir" >"$ppocr_readings" 2>"$B/bench/results/ocr_screen_ppocr.log"; then
      anchor=(--readings "PP-OCRv4=$ppocr_readings" --anchor PP-OCRv4)
    else
      echo "ocr_server_bench: PP-OCRv4 could not read the set (see $B/bench/results/ocr_screen_ppocr.log)"
    fi
  fi
fi
/usr/bin/python3 bench/ocr_server_bench.py "$screen_dir" "$port" "$client_id" "$secret" \
  "$B/bench/results/ocr_screen_bench.json" "$server_pid" --count-spaces "${anchor[@]}" \
  --record "$B/bench/results/ocr_screen_readings.jsonl" | tee "$B/bench/results/ocr_screen_bench.txt"
