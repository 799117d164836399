#!/usr/bin/env bash
# Recognitions per second through nginx (scripts/cluster) with 1, 2 and 4
# instances of one worker each, beside one instance served directly over its
# own HTTPS, so that the balancer's overhead is a measured figure; and the CPU
# time each recognition costs, all processes together and nginx's part. Once
# with the real engine on a captured line of text, once with the echo engine,
# where almost all the time is HTTP and TLS and the overhead shows plainest.
# Then direct and nginx + 1 in turns (CLUSTER_BENCH_PAIRS pairs, default 5),
# for nginx's cost on a machine that other work shares.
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
clients=${CLUSTER_BENCH_CLIENTS:-8}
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

# CPU seconds the processes (and their children) have used so far.
cpu_of() {
  local pids=("$@") pid ticks=0
  for pid in "${pids[@]}"; do
    pids+=($(cat /proc/"$pid"/task/*/children 2>/dev/null))
  done
  for pid in $(printf '%s\n' "${pids[@]}" | sort -u); do
    ticks=$((ticks + $(awk '{print $14 + $15}' /proc/"$pid"/stat 2>/dev/null || echo 0)))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }'
}

# One line: the load client's figures, then CPU ms per recognition for all
# the processes and for nginx alone.
measure() {
  local url=$1 seconds=$2 nginx_pid=$3
  shift 3
  local before nginx_before figures after nginx_after count
  before=$(cpu_of "$@" ${nginx_pid:+"$nginx_pid"})
  nginx_before=$([ -n "$nginx_pid" ] && cpu_of "$nginx_pid" || echo 0)
  figures=$(load "$url" "$seconds")
  after=$(cpu_of "$@" ${nginx_pid:+"$nginx_pid"})
  nginx_after=$([ -n "$nginx_pid" ] && cpu_of "$nginx_pid" || echo 0)
  count=$(sed -n 's/.*(\([0-9]*\) in .*/\1/p' <<<"$figures")
  awk -v f="$figures" -v c="${count:-0}" -v all="$(awk -v a="$after" -v b="$before" 'BEGIN{print a-b}')" \
    -v n="$(awk -v a="$nginx_after" -v b="$nginx_before" 'BEGIN{print a-b}')" 'BEGIN {
      if (c == 0) c = 1
      printf "%s  cpu/recognition %6.2f ms (nginx %5.2f ms)\n", f, 1000 * all / c, 1000 * n / c }'
}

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
  measure "https://127.0.0.1:$port" "$seconds" "" "$server_pid"
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

behind_nginx() {
  local server=$1 instances=$2 seconds=$3 port k pids=()
  port=$(free_port)
  scripts/cluster start --instances "$instances" --workers 1 --queue 16 --listen "127.0.0.1:$port" \
    --dir "$work/cluster" --server "$server" --stop-with $$ >/dev/null
  for k in $(seq "$instances"); do pids+=("$(cat "$work/cluster/instance-$k/pid")"); done
  measure "https://127.0.0.1:$port" "$seconds" "$(cat "$work/cluster/nginx.pid")" "${pids[@]}"
  scripts/cluster stop --dir "$work/cluster" >/dev/null
}

rate() { awk '{print $1}' <<<"$1"; }

# nginx's cost as the ratio of nginx + 1 instance to the same instance
# served directly, measured in turns (each side first in every other pair),
# so that a load elsewhere on the machine that comes and goes weighs on both
# sides alike; each pair and their median.
paired_overhead() {
  local server=$1 seconds=$2 pairs=$3 pair alone through ratios=()
  for pair in $(seq "$pairs"); do
    if [ $((pair % 2)) = 1 ]; then
      alone=$(rate "$(direct "$server" "$seconds")")
      through=$(rate "$(behind_nginx "$server" 1 "$seconds")")
    else
      through=$(rate "$(behind_nginx "$server" 1 "$seconds")")
      alone=$(rate "$(direct "$server" "$seconds")")
    fi
    ratios+=("$(awk -v a="$alone" -v t="$through" 'BEGIN { printf "%.3f", t / a }')")
    printf '%-9s pair %d: direct %6.1f/s, nginx + 1 %6.1f/s, ratio %s\n' tesseract "$pair" \
      "$alone" "$through" "${ratios[-1]}"
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
    printf "tesseract nginx + 1 instance against direct, median of %d pairs: %.3f\n", NR, r[int((NR + 1) / 2)] }'
}

{
  echo "recognitions/s with $clients clients, one worker per instance, accurate_basic on $(basename "$picture"), $(nproc) cores"
  for engine in tesseract echo; do
    seconds=$([ "$engine" = echo ] && echo 5 || echo 15)
    alone=$(direct "${servers[$engine]}" "$seconds")
    printf '%-9s %-28s %s\n' "$engine" "one instance, direct HTTPS" "$alone"
    declare -A through=()
    for instances in 1 2 4; do
      through[$instances]=$(behind_nginx "${servers[$engine]}" "$instances" "$seconds")
      printf '%-9s %-28s %s\n' "$engine" "nginx + $instances instance(s)" "${through[$instances]}"
    done
    awk -v e="$engine" -v a="$(rate "$alone")" -v o="$(rate "${through[1]}")" \
      -v t="$(rate "${through[2]}")" -v f="$(rate "${through[4]}")" 'BEGIN {
      printf "%-9s nginx + 1 instance does %.2f times the direct rate; 2 instances %.2f times 1, 4 instances %.2f times 1\n",
             e, o / a, t / o, f / o }'
  done
  paired_overhead "${servers[tesseract]}" 8 "${CLUSTER_BENCH_PAIRS:-5}"
} | tee "$results"
