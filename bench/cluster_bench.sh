#!/usr/bin/env bash
# Recognitions per second through nginx (scripts/cluster) with one and with
# two instances of one worker each, beside one instance served directly over
# its own HTTPS, so that the balancer's overhead is a measured figure. Once
# with the real engine on a captured line of text, once with the echo engine,
# where almost all the time is HTTP and TLS and the overhead shows plainest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
case "$B" in /*) ;; *) B=$ROOT/$B ;; esac
client=$B/bench/bench/ocr_load_client
declare -A servers=([tesseract]=$B/bench/service/lumiscribe-ocr-server
                    [echo]=$B/bench/tests/service/lumiscribe-ocr-server-echo)
for program in "$client" "${servers[@]}"; do
  [ -x "$program" ] || { echo "cluster_bench: $program is not built (scripts/build bench)" >&2; exit 1; }
done
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
picture=tests/service/fixtures/chinese_line.png
clients=${CLUSTER_BENCH_CLIENTS:-4}
work=$(mktemp -d /tmp/lumiscribe-cluster-bench-XXXXXX)
results=$B/bench/results/cluster_bench.txt
mkdir -p "$(dirname "$results")"
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  scripts/cluster stop --dir "$work/cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

load() { "$client" "$1" "$client_id" "$secret" "$picture" "$clients" "$2"; }

direct() {
  local server=$1 seconds=$2 port
  rm -f "$work/direct.log"
  "$server" --listen 127.0.0.1:0 --workers 1 --queue 16 --state-dir "$work/direct" >/dev/null 2>"$work/direct.log" &
  server_pid=$!
  for _ in $(seq 600); do
    port=$(sed -n 's|.*listening on https://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$work/direct.log")
    [ -z "$port" ] || break
    sleep 0.1
  done
  load "https://127.0.0.1:$port" "$seconds"
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

behind_nginx() {
  local server=$1 instances=$2 seconds=$3 port
  port=$(free_port)
  scripts/cluster start --instances "$instances" --workers 1 --queue 16 --listen "127.0.0.1:$port" \
    --dir "$work/cluster" --server "$server" --stop-with $$ >/dev/null
  load "https://127.0.0.1:$port" "$seconds"
  scripts/cluster stop --dir "$work/cluster" >/dev/null
}

rate() { awk '{print $1}' <<<"$1"; }
{
  echo "recognitions/s with $clients clients, one worker per instance, accurate_basic on $(basename "$picture")"
  for engine in tesseract echo; do
    seconds=$([ "$engine" = echo ] && echo 5 || echo 15)
    alone=$(direct "${servers[$engine]}" "$seconds")
    printf '%-9s %-28s %s\n' "$engine" "one instance, direct HTTPS" "$alone"
    one=$(behind_nginx "${servers[$engine]}" 1 "$seconds")
    printf '%-9s %-28s %s\n' "$engine" "nginx + 1 instance" "$one"
    two=$(behind_nginx "${servers[$engine]}" 2 "$seconds")
    printf '%-9s %-28s %s\n' "$engine" "nginx + 2 instances" "$two"
    awk -v e="$engine" -v a="$(rate "$alone")" -v o="$(rate "$one")" -v t="$(rate "$two")" 'BEGIN {
      printf "%-9s nginx + 1 instance does %.2f times the direct rate; 2 instances %.2f times 1\n",
             e, o / a, t / o }'
  done
} | tee "$results"
