#!/usr/bin/env bash
# Keep-alive of a quiet Watch against the development server's ping policies, whole processes.
#   bench/keepalive/run.sh [SECONDS] [POLICY ...]    (default: 900 s; grpc-default and 30s)
# after: cmake --preset bench && cmake --build --preset bench --target keepalive_probe corvane-devserver
# (BUILD=build uses the development build instead, configured with -DCORVANE_BUILD_BENCH=ON).
# Per policy: SECONDS of a Watch with no events (every end counted: the server dropping the
# connection for too many pings), then the server process is frozen (SIGSTOP: the connection
# stays up, nothing answers) and the seconds until the client notices are measured (limit 120).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD:-$root/build-bench}"
server="$build/devserver/corvane-devserver"
probe="$build/bench/keepalive/keepalive_probe"
seconds=${1:-900}
shift || true
policies=("$@")
[ ${#policies[@]} -gt 0 ] || policies=(grpc-default 30s)

now() { date +%s.%N; }

measure() { # policy
  local dir out port serverpid probepid start freeze ends detected
  dir=$(mktemp -d)
  "$server" --port 0 --watch-first-event -1 --ping-policy "$1" >"$dir/server.out" 2>"$dir/server.err" &
  serverpid=$!
  for _ in $(seq 50); do
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$dir/server.out")
    [ -n "$port" ] && break
    sleep 0.1
  done
  start=$(now)
  "$probe" "$port" $((seconds + 130)) >"$dir/probe.out" 2>"$dir/probe.err" &
  probepid=$!
  sleep "$seconds"
  ends=$(grep -c ' end ' "$dir/probe.out" || true)
  kill -STOP "$serverpid"
  freeze=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  detected=""
  for _ in $(seq 1200); do
    detected=$(awk -v f="$freeze" '$2 == "end" && $1 >= f { printf "%.1f", $1 - f; exit }' "$dir/probe.out")
    [ -n "$detected" ] && break
    sleep 0.1
  done
  kill -CONT "$serverpid"
  kill "$probepid" "$serverpid" 2>/dev/null || true
  wait "$probepid" "$serverpid" 2>/dev/null || true
  printf '%-13s %5d s quiet Watch: %d drop(s)%s; frozen server noticed after %s s\n' "$1" \
    "$seconds" "$ends" \
    "$(awk -v f="$freeze" '$2 == "end" && $1 < f { printf "%s", (n++ ? ", " : " at ") $1 " s" }' \
      "$dir/probe.out" | cut -c1-300)" \
    "${detected:-more than 120}"
  grep ' end ' "$dir/probe.out" | head -3 | sed 's/^/    /'
  rm -rf "$dir"
}

for policy in "${policies[@]}"; do measure "$policy"; done
