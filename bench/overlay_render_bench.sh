#!/usr/bin/env bash
# The capture overlay's cost per mouse move on a 3840 x 2160 virtual screen
# (scripts/bench runs the same program at 1920 x 1080 with the other Windows
# benchmarks).
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
program=$B/win/bench/overlay_render_win_bench.exe
if [ ! -e "$program" ]; then
  echo "overlay_render_bench: build the win tree first" >&2
  exit 1
fi
export WINEPREFIX=${WINEPREFIX:-$ROOT/$B/wineprefix}
export LUMISCRIBE_SCREEN_SIZE=3840x2160
source scripts/wine-env.sh
trap wine_env_stop EXIT
wine_env_start virtual
mkdir -p "$B/bench/results"
wine "$program" | tee "$B/bench/results/overlay_render_3840x2160.txt"
