#!/usr/bin/env bash
# A soak through restarts of the development server:
#   bench/soak/run.sh [CYCLES]        (default 50)
# after: cmake --build <build> --target soak_probe corvane-devserver (a build configured with
# -DCORVANE_BUILD_BENCH=ON; CORVANE_SOAK_BUILD names it, default build-bench, else build).
#
# SOAK_HOLD_SECONDS (default 31) is how long each connection stays up before the kill: the program
# resets its reconnection delay after 30 s live; shorter holds see the delay grow (1, 2, 4 ... 30 s).
#
# Starts the development server and the program (bench/soak/soak_probe: the program's own start-up
# and window, offscreen, signed in with the development identity), then CYCLES times: waits until
# the Watch is open and the program shows what the server holds, kills the server with SIGKILL,
# makes one change while it is down (a channel's health, a ticket's state, or the connection
# going stale or fresh again), starts the server again with every change so far (--channel-health,
# --ticket-state, --connection) on the same port, and checks from the outside:
# - the program shows every change (its probe prints the tiles' health as their accessible
#   descriptions tell it, the tickets' states and the connection's staleness);
# - the server saw one Watch and one full load (one GetOverview, one ListChannels, one ListTickets)
#   on that connection (its --log-calls lines);
# - the program is still running;
# - its resident memory after the last cycle is within 2 MiB of that after the first.
# Prints a line per cycle and a summary; exits 1 when a check failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${CORVANE_SOAK_BUILD:-}"
if [ -z "$build" ]; then
  build="$root/build-bench"
  [ -x "$build/bench/soak/soak_probe" ] || build="$root/build"
fi
probe="$build/bench/soak/soak_probe"
devserver="$build/devserver/corvane-devserver"
cycles=${1:-50}
hold=${SOAK_HOLD_SECONDS:-31}
limit_kb=2048
for f in "$probe" "$devserver"; do
  [ -x "$f" ] || { echo "missing $f: build soak_probe and corvane-devserver with -DCORVANE_BUILD_BENCH=ON" >&2; exit 1; }
done

work="$(mktemp -d -t corvane-soak.XXXXXX)"
chmod 700 "$work"
server=""
program=""
cleanup() {
  [ -n "$server" ] && kill -9 "$server" 2>/dev/null || true
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Settings and runtime files of the run stay out of the user's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

channels=(ch-5 ch-7 ch-8 ch-9)
tickets=(T-1001 T-1002 T-1003 T-1004)
healths=(ok degraded off-air unknown)
states=(in-progress waiting resolved acknowledged)
declare -A told=([ok]=Working [degraded]=Having-problems [off-air]=Off-air [unknown]=Not-known)
declare -A wire=([new]=TICKET_STATE_NEW [acknowledged]=TICKET_STATE_ACKNOWLEDGED
  [in-progress]=TICKET_STATE_IN_PROGRESS [waiting]=TICKET_STATE_WAITING_FOR_TENANT
  [resolved]=TICKET_STATE_RESOLVED [not-resolved]=TICKET_STATE_NOT_RESOLVED)
changes=()
stale=0
port=0
failures=0

start_server() {   # log -> sets server and port
  local log=$1 flags=()
  [ "$stale" = 1 ] && flags+=(--connection stale)
  "$devserver" --host 127.0.0.1 --port "$port" --log-calls ${changes[@]+"${changes[@]}"} \
    ${flags[@]+"${flags[@]}"} >"$log" 2>&1 &
  server=$!
  for _ in $(seq 200); do grep -q "listening on" "$log" && break; sleep 0.05; done
  port=$(grep -o 'listening on [^ ]*' "$log" | sed 's/.*://')
  [ -n "$port" ] || { echo "the development server did not start:" >&2; cat "$log" >&2; exit 1; }
}

# What the program shows of the watched records, from its last line.
shown_now() { grep '^shown ' "$work/probe.out" | tail -n 1 | cut -d' ' -f3-; }
rss_now() { awk '$1 == "VmRSS:" {print $2}' "/proc/$program/status" 2>/dev/null || echo 0; }

# Waits until the program shows `expected` (at most 60 s); sets waited_ms.
wait_shown() {
  local expected=$1 start now
  start=$(date +%s%N)
  while :; do
    [ "$(shown_now)" = "$expected" ] && break
    kill -0 "$program" 2>/dev/null || return 1
    now=$(date +%s%N)
    [ $(((now - start) / 1000000)) -gt 60000 ] && return 1
    sleep 0.05
  done
  waited_ms=$((($(date +%s%N) - start) / 1000000))
}

# The watched records as the server holds them, in the probe's words.
expected_now() {
  local parts=() id h s
  for id in "${channels[@]}"; do parts+=("$id=${told[${health[$id]}]}"); done
  for id in "${tickets[@]}"; do parts+=("$id=${wire[${state[$id]}]}"); done
  parts+=("stale=$stale")
  echo "${parts[*]}"
}

mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
calls() { grep -c "^call $1\$" "$2" || true; }

start_server "$work/server-0.log"
"$probe" "$port" "$(IFS=,; echo "${channels[*]}")" "$(IFS=,; echo "${tickets[*]}")" \
  >"$work/probe.out" 2>"$work/probe.err" &
program=$!

# The sample's own values, as the program first shows them.
declare -A health state
for _ in $(seq 1200); do [ -n "$(shown_now)" ] && break; sleep 0.05; done
first="$(shown_now)"
[ -n "$first" ] || { echo "the program showed nothing within 60 s" >&2; cat "$work/probe.err" >&2; exit 1; }
for part in $first; do
  id=${part%%=*} value=${part#*=}
  for h in "${healths[@]}"; do [ "${told[$h]}" = "$value" ] && health[$id]=$h; done
  for s in "${!wire[@]}"; do [ "${wire[$s]}" = "$value" ] && state[$id]=$s; done
done
for id in "${channels[@]}"; do [ -n "${health[$id]:-}" ] || { echo "no health shown for $id: $first" >&2; exit 1; }; done
for id in "${tickets[@]}"; do [ -n "${state[$id]:-}" ] || { echo "no state shown for $id: $first" >&2; exit 1; }; done

printf '%5s  %-34s %8s %6s %5s %9s  %s\n' cycle change shown_ms watch loads rss_mib result
first_kb=0
last_kb=0
total_ms=0
started=$(date +%s)
for cycle in $(seq 1 "$cycles"); do
  log="$work/server-$((cycle - 1)).log"
  # The Watch is open and the program shows what the server holds.
  for _ in $(seq 400); do [ "$(calls Watch "$log")" -ge 1 ] && break; sleep 0.05; done
  wait_shown "$(expected_now)" || true
  # The connection is held until the program counts it as stable (30 s live), so that it comes
  # back after its first reconnection delay (1 s) rather than one that grew with every restart.
  sleep "$hold"
  kb=$(rss_now)
  [ "$cycle" = 1 ] && first_kb=$kb

  kill -0 "$server" 2>/dev/null || echo "the development server had ended before cycle $cycle" >&2
  kill -9 "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  # One change while the server is down.
  case $((cycle % 3)) in
    1) id=${channels[$(((cycle / 3) % ${#channels[@]}))]}
       i=0; while [ "${healths[$i]}" != "${health[$id]}" ]; do i=$((i + 1)); done
       health[$id]=${healths[$(((i + 1) % ${#healths[@]}))]}
       changes+=(--channel-health "$id=${health[$id]}:soak cycle $cycle")
       change="$id health ${health[$id]}" ;;
    2) id=${tickets[$(((cycle / 3) % ${#tickets[@]}))]}
       i=0; while [ $i -lt ${#states[@]} ] && [ "${states[$i]}" != "${state[$id]}" ]; do i=$((i + 1)); done
       state[$id]=${states[$(((i + 1) % ${#states[@]}))]}
       changes+=(--ticket-state "$id=${state[$id]}")
       change="$id state ${state[$id]}" ;;
    0) stale=$((1 - stale))
       change="connection stale=$stale" ;;
  esac
  sleep 0.3
  start_server "$work/server-$cycle.log"

  result=ok
  waited_ms=-1
  if ! wait_shown "$(expected_now)"; then
    result="NOT SHOWN (shows: $(shown_now))"
  fi
  kill -0 "$program" 2>/dev/null || result="the program ended"
  sleep 1 # late calls of this connection would show now
  watches=$(calls Watch "$work/server-$cycle.log")
  loads=$(calls ListChannels "$work/server-$cycle.log")
  overviews=$(calls GetOverview "$work/server-$cycle.log")
  ticketLoads=$(calls ListTickets "$work/server-$cycle.log")
  if [ "$result" = ok ] && { [ "$watches" != 1 ] || [ "$loads" != 1 ] || [ "$overviews" != 1 ] || [ "$ticketLoads" != 1 ]; }; then
    result="CALLS: $watches Watch, $loads ListChannels, $overviews GetOverview, $ticketLoads ListTickets"
  fi
  [ "$result" = ok ] || failures=$((failures + 1))
  [ "$waited_ms" -ge 0 ] && total_ms=$((total_ms + waited_ms))
  last_kb=$(rss_now)
  printf '%5d  %-34s %8d %6s %5s %9s  %s\n' "$cycle" "$change" "$waited_ms" "$watches" "$loads" \
    "$(mib "$last_kb")" "$result"
  [ "$result" = "the program ended" ] && break
done

# The memory after the last cycle, settled as after the first.
sleep 1.5
kill -0 "$program" 2>/dev/null && last_kb=$(rss_now)
growth_kb=$((last_kb - first_kb))
memory=ok
[ "${growth_kb#-}" -le "$limit_kb" ] || { memory="OVER 2 MiB"; failures=$((failures + 1)); }
crashed=no
kill -0 "$program" 2>/dev/null || { crashed=yes; failures=$((failures + 1)); }
echo
echo "cycles $cycles in $(($(date +%s) - started)) s; failed cycles or checks: $failures; program ended: $crashed"
echo "change shown after a restart: mean $((total_ms / cycles)) ms"
printf 'memory: after cycle 1 %s MiB, after cycle %d %s MiB, difference %+d KiB (limit 2048 KiB): %s\n' \
  "$(mib "$first_kb")" "$cycles" "$(mib "$last_kb")" "$growth_kb" "$memory"
[ -s "$work/probe.err" ] && { echo "program's messages (last 5):"; tail -n 5 "$work/probe.err"; }
[ "$failures" = 0 ]
