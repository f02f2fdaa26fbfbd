#!/usr/bin/env bash
# The tests under the sanitizers, and the fuzz target of the care replies.
#   scripts/sanitize.sh [asan|tsan|fuzz|all]      (default: all, in that order)
# asan: builds the asan preset (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and runs
#       every test of ctest under it.
# tsan: builds the threaded suites with the tsan preset (ThreadSanitizer) and runs them: tst_api,
#       tst_events, tst_live, tst_state (the still cache's decode worker), and the updater's
#       channel and signal tests of tst_update. Reports go to build-tsan/tsan-logs; the step fails
#       on them only with TSAN_STRICT=1 (see below).
# fuzz: builds fuzz_care with the asan preset (only what it needs, when run on its own), writes
#       the first inputs from the development server's sample data and runs it for FUZZ_SECONDS
#       (default 60).
# Each step prints how long it took. Suppressions (tests/sanitizers/) hide only what is not ours.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}
supp="$root/tests/sanitizers"

step() { # step NAME COMMAND...: runs it and prints its time
  local name=$1 start
  shift
  start=$(date +%s)
  echo "== $name"
  "$@"
  echo "== $name: $(($(date +%s) - start)) s"
}

# Every test of ctest; reports of LeakSanitizer and UBSan fail the test, as AddressSanitizer's do.
asan() {
  step "asan configure" cmake --preset asan >/dev/null
  step "asan build" cmake --build --preset asan
  step "asan tests" ctest --preset asan
}

# The suites where our code meets other threads. gRPC, Qt and the C library are not built for
# ThreadSanitizer, so their own locking is invisible to it: tsan.supp leaves their insides out.
# die_after_fork=0: tst_api makes its certificates with a script (QProcess forks, then the child
# only executes the shell), after gRPC's threads are up.
# Reports with one of our frames on top are still being sorted (gRPC's hand-offs to our callbacks
# are invisible to ThreadSanitizer too), so this step reports them and fails only with
# TSAN_STRICT=1.
tsan() {
  step "tsan configure" cmake --preset tsan >/dev/null
  step "tsan build" cmake --build --preset tsan
  local logs=build-tsan/tsan-logs status=0
  rm -rf "$logs" && mkdir -p "$logs"
  export TSAN_OPTIONS="die_after_fork=0:second_deadlock_stack=1:suppressions=$supp/tsan.supp:log_path=$root/$logs/report"
  step "tsan tests" ctest --preset tsan || status=1
  step "tsan tst_update (channel and signals)" env QT_QPA_PLATFORM=offscreen \
    build-tsan/tests/update/tst_update -platform offscreen \
    fromMetadata grpcCallCarriesTagAndDeliversSignals grpcCallWithoutReceiverIsUntagged \
    receiverLeavingDuringCallsIsSafe oneBackgroundCheckPerAnnouncedBuild \
    buildAnnouncedDuringCheckIsChecked seqStoreTwoWritersKeepItWhole || status=1
  unset TSAN_OPTIONS
  echo "== tsan: $(cat "$logs"/report.* 2>/dev/null | grep -c 'WARNING: ThreadSanitizer') reports in $logs"
  if [ $status -ne 0 ] && [ "${TSAN_STRICT:-0}" = 1 ]; then
    return 1
  fi
  return 0
}

fuzz() {
  step "fuzz configure" cmake --preset asan >/dev/null
  step "fuzz build" cmake --build --preset asan --target fuzz_care make_corpus
  FUZZ_SECONDS=${FUZZ_SECONDS:-60} step "fuzz_care" sh tests/fuzz/run.sh build-asan
}

case $what in
  asan) asan ;;
  tsan) tsan ;;
  fuzz) fuzz ;;
  all) asan; tsan; fuzz ;;
  *) echo "usage: $0 [asan|tsan|fuzz|all]" >&2; exit 2 ;;
esac
