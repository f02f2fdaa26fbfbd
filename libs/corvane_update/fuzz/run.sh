#!/bin/sh
# Builds the updater's fuzz targets with clang and runs each for a bounded time.
#   run.sh [BUILD_DIR]      FUZZ_SECONDS (default 60) bounds each target.
# Exits non-zero on the first crash, hang or sanitizer report; the input is left in BUILD_DIR.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build-fuzz}
seconds=${FUZZ_SECONDS:-60}
mkdir -p "$build"
build=$(cd "$build" && pwd)   # the targets run from inside it

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

for target in fuzz_manifest fuzz_signals; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  (cd "$build" && ASAN_OPTIONS=detect_leaks=0 "./$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 "$corpus" "$here/corpus/$target")
done
