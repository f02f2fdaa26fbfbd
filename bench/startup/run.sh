#!/usr/bin/env bash
# Start-up against the floor of an empty Qt window, whole processes, offscreen and under Xvfb.
#   bench/startup/run.sh [RUNS]     (after: cmake --preset bench && cmake --build --preset bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
probe="$root/build-bench/bench/startup/startup_probe"
runs=${1:-15}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

measure() {   # platform mode -> "median_ms peak_kb"
  local times=() peak=0
  for _ in $(seq "$runs"); do
    local kb start end rss
    rss=$(mktemp)
    start=$(date +%s%N)
    /usr/bin/time -o "$rss" -f "%M" env QT_QPA_PLATFORM="$1" "$probe" "$2" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
    kb=$(tail -n 1 "$rss"); rm -f "$rss"
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$peak"
}

report() {
  read -r floor floor_kb < <(measure "$1" floor)
  read -r signin signin_kb < <(measure "$1" signin)
  awk -v p="$1" -v f="$floor" -v s="$signin" -v fk="$floor_kb" -v sk="$signin_kb" 'BEGIN {
    printf "%-10s floor %.1f ms (%d KiB)   sign-in screen %.1f ms (%d KiB)   ratio %.2fx\n", p, f/1000, fk, s/1000, sk, s/f }'
}

report offscreen
if command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
  DISPLAY=:97 report xcb
fi
for _ in 1 2 3; do QT_QPA_PLATFORM=offscreen "$probe" shell; done
