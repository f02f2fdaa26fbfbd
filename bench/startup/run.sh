#!/usr/bin/env bash
# Start-up against the floor of an empty Qt window, whole processes, offscreen and under Xvfb.
#   bench/startup/run.sh [RUNS]
# after: cmake --preset bench && cmake --build build-bench --target startup_probe empty_window
#
# Three programs, each ended at its first painted frame, RUNS times each, interleaved so that a
# busy machine weighs on all three alike:
#   qt-only   empty_window: an empty window in a program that links only Qt Widgets
#   floor     startup_probe floor: an empty window in a program that links App and its libraries
#   sign-in   startup_probe signin: the app's real start-up up to the sign-in screen's first frame
# Prints per platform the median wall time and peak resident set of each, and the sign-in
# screen's ratio to both floors; then three timings of the shell after a development sign-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${CORVANE_BENCH_BUILD:-$root/build-bench}"
probe="$build/bench/startup/startup_probe"
empty="$build/bench/startup/empty_window"
runs=${1:-15}

for f in "$probe" "$empty"; do
  [ -x "$f" ] || { echo "missing $f: build the bench preset's startup_probe and empty_window" >&2; exit 1; }
done

work="$(mktemp -d -t corvane-startup.XXXXXX)"
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

once() {   # platform name command... -> appends "µs KiB" to $work/name
  local platform=$1 name=$2 start end
  shift 2
  start=$(date +%s%N)
  /usr/bin/time -o "$work/rss" -f "%M" env QT_QPA_PLATFORM="$platform" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  printf '%s %s\n' $(((end - start) / 1000)) "$(tail -n 1 "$work/rss")" >>"$work/$name"
}

report() {   # platform
  rm -f "$work/qt-only" "$work/floor" "$work/signin"
  for _ in $(seq "$runs"); do
    once "$1" qt-only "$empty"
    once "$1" floor "$probe" floor
    once "$1" signin "$probe" signin
  done
  local q f s qk fk sk
  q=$(cut -d' ' -f1 "$work/qt-only" | median); qk=$(cut -d' ' -f2 "$work/qt-only" | median)
  f=$(cut -d' ' -f1 "$work/floor" | median); fk=$(cut -d' ' -f2 "$work/floor" | median)
  s=$(cut -d' ' -f1 "$work/signin" | median); sk=$(cut -d' ' -f2 "$work/signin" | median)
  awk -v p="$1" -v q="$q" -v f="$f" -v s="$s" -v qk="$qk" -v fk="$fk" -v sk="$sk" 'BEGIN {
    printf "%-10s qt-only %.1f ms (%d KiB)   floor %.1f ms (%d KiB)   sign-in screen %.1f ms (%d KiB)   ratio %.2fx the floor, %.2fx qt-only\n",
      p, q/1000, qk, f/1000, fk, s/1000, sk, s/f, s/q }'
}

report offscreen
if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 9))
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((90 + RANDOM % 9)); done
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY=$display report xcb
fi
for _ in 1 2 3; do QT_QPA_PLATFORM=offscreen "$probe" shell; done
