#!/bin/sh
# Runs fuzz_care (built by the asan preset) for a bounded time.
#   run.sh [BUILD_DIR]      FUZZ_SECONDS (default 60) bounds the run.
# The first inputs are written afresh from the development server's sample data (make_corpus).
# Exits non-zero on the first crash,
# hang, broken rule or sanitizer report; the input is left in BUILD_DIR/fuzz-care.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-asan}" && pwd)
seconds=${FUZZ_SECONDS:-60}
work="$build/fuzz-care"
mkdir -p "$work/seeds" "$work/corpus"
"$build/tests/fuzz/make_corpus" "$work/seeds"
# LeakSanitizer stays off: Qt keeps what it allocates once per process until exit.
cd "$work"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen \
  "$build/tests/fuzz/fuzz_care" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
  -max_len=262144 -print_final_stats=1 "$work/corpus" "$work/seeds"
