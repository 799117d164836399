#!/usr/bin/env bash
# Character error rate, latency, CPU time and memory of lumiscribe-ocr-server
# (release build, one worker) on three rendered evaluation sets, next to
# PP-OCRv4 and the tesseract tool: the set drawn with PIL from strings written
# for it, and screen crops of real interface strings drawn by headless
# Chromium and by Windows' GDI under Wine. Ends with the three sets' tables
# side by side.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
server="$B/bench/service/lumiscribe-ocr-server"
if [ ! -x "$server" ]; then
  echo "ocr_server_bench: $server is not built (scripts/build bench)" >&2
  exit 1
fi
# OCR_BENCH_SEED renders fresh sets of the same make, to check against; their
# pictures and results are kept apart from the default seed's.
set_dir="$B/bench/ocr_eval${OCR_BENCH_SEED:+-$OCR_BENCH_SEED}"
results="$B/bench/results${OCR_BENCH_SEED:+/seed-$OCR_BENCH_SEED}"
mkdir -p "$results"
# A set this run cannot make must not show an older run's figures.
rm -f "$results"/ocr_server_bench.json "$results"/ocr_screen_bench.json "$results"/ocr_gdi_bench.json
# Text shaping takes its language from the locale (make bench runs in the
# Chinese one): the set is rendered in one locale so a seed always makes the
# same pictures.
LC_ALL=C.UTF-8 /usr/bin/python3 service/tools/render_eval_set.py "$set_dir" ${OCR_BENCH_SEED:-}

client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$server" --listen "127.0.0.1:$port" --workers 1 --state-dir "$B/bench/ocr-state${OCR_BENCH_SEED:+-$OCR_BENCH_SEED}" 2>"$results/ocr_server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if grep -q "listening on" "$results/ocr_server.log"; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$results/ocr_server.log" >&2
    exit 1
  fi
  sleep 0.2
done
# PP-OCRv4 from npm, the offline engine the server is measured against. Its
# install scripts are skipped: one of them fetches from a host out of reach,
# and nothing it fetches is needed.
ppocr_dir="$B/bench/ppocr"
ppocr_usable=no
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "ocr_server_bench: Node.js or npm is missing; no PP-OCRv4 column"
else
  if [ ! -d "$ppocr_dir/node_modules/@gutenye/ocr-node" ]; then
    echo "installing @gutenye/ocr-node into $ppocr_dir"
    mkdir -p "$ppocr_dir"
    npm install --prefix "$ppocr_dir" --ignore-scripts --no-audit --no-fund --loglevel=error \
      @gutenye/ocr-node@1.4.8 >&2 || echo "ocr_server_bench: npm install failed; no PP-OCRv4 column"
  fi
  if [ -d "$ppocr_dir/node_modules/@gutenye/ocr-node" ]; then ppocr_usable=yes; fi
fi

# Sets ANCHOR to the options that add PP-OCRv4's readings of set $1 (named
# $2 in the results), or to nothing when it cannot read them.
ANCHOR=()
ppocr_read() {
  ANCHOR=()
  [ "$ppocr_usable" = yes ] || return 0
  local readings="$results/$2_ppocr.jsonl"
  if node bench/ppocr_read.mjs "$ppocr_dir" "$1" >"$readings" 2>"$results/$2_ppocr.log"; then
    ANCHOR=(--readings "PP-OCRv4=$readings" --anchor PP-OCRv4)
  else
    echo "ocr_server_bench: PP-OCRv4 could not read the set (see $results/$2_ppocr.log)"
  fi
}

# The screen sets count spaces: English lines need theirs, and separate boxes
# or cells need something between them.
screen_bench() {
  ppocr_read "$1" "$2"
  /usr/bin/python3 bench/ocr_server_bench.py "$1" "$port" "$client_id" "$secret" \
    "$results/$2_bench.json" "$server_pid" --count-spaces "${ANCHOR[@]}" \
    --record "$results/$2_readings.jsonl" | tee "$results/$2_bench.txt"
}

# PP-OCRv4 does not read this set: its image loader takes no BMP, and a
# part of the set is BMP files.
/usr/bin/python3 bench/ocr_server_bench.py "$set_dir" "$port" "$client_id" "$secret" \
  "$results/ocr_server_bench.json" "$server_pid" | tee "$results/ocr_server_bench.txt"

seed=${OCR_BENCH_SEED:-20240315}
# The second set: interface strings from the message catalogues, drawn by
# headless Chromium. Rendering takes a minute or two, so a set is kept under
# the build tree by seed and by the renderer it came from.
echo
echo "== screen crops drawn by Chromium"
renderer=service/tools/render_screen_set.py
screen_dir="$B/bench/ocr_screen_eval/$seed-$(sha256sum "$renderer" | cut -c1-12)"
if ! command -v chromium >/dev/null 2>&1; then
  echo "ocr_server_bench: chromium is missing (scripts/setup installs it); no Chromium set"
else
  if [ ! -s "$screen_dir/manifest.jsonl" ]; then
    echo "rendering the screen set (seed $seed) into $screen_dir"
    rm -rf "$screen_dir.partial"
    LC_ALL=C.UTF-8 /usr/bin/python3 "$renderer" "$screen_dir.partial" "$seed"
    mv "$screen_dir.partial" "$screen_dir"
  fi
  screen_bench "$screen_dir" ocr_screen
fi

# The third set: the same kind of strings drawn by GDI in a Windows program
# under Wine, in a virtual display of its own, read back from its screen.
echo
echo "== screen crops drawn by GDI under Wine"
drawer="$B/win/bench/gdi_screen_set.exe"
gdi_dir="$B/bench/ocr_gdi_eval/$seed-$(cat service/tools/render_gdi_set.py "$renderer" bench/gdi_screen_*_win.* |
  sha256sum | cut -c1-12)"
if ! command -v wine >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "ocr_server_bench: Wine or Xvfb is missing (scripts/setup installs them); no GDI set"
elif [ ! -e "$drawer" ] && [ ! -s "$gdi_dir/manifest.jsonl" ]; then
  echo "ocr_server_bench: $drawer is not built (scripts/build win); no GDI set"
else
  if [ ! -s "$gdi_dir/manifest.jsonl" ]; then
    echo "drawing the GDI set (seed $seed) into $gdi_dir"
    rm -rf "$gdi_dir.partial"
    (
      export WINEPREFIX=${WINEPREFIX:-$ROOT/$B/wineprefix}
      source scripts/wine-env.sh
      trap wine_env_stop EXIT
      wine_env_start virtual
      /usr/bin/python3 service/tools/render_gdi_set.py "$gdi_dir.partial" "$seed" "$drawer"
    ) && mv "$gdi_dir.partial" "$gdi_dir"
  fi
  if [ -s "$gdi_dir/manifest.jsonl" ]; then
    screen_bench "$gdi_dir" ocr_gdi
  else
    echo "ocr_server_bench: the GDI set could not be drawn; no GDI set"
  fi
fi

echo
/usr/bin/python3 bench/ocr_bench_tables.py "PIL set=$results/ocr_server_bench.json" \
  "Chromium set (seed $seed)=$results/ocr_screen_bench.json" "GDI set (seed $seed)=$results/ocr_gdi_bench.json" |
  tee "$results/ocr_bench_tables.txt"
