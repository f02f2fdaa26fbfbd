#!/usr/bin/env bash
# Memory of the whole program against an empty Qt window, measured in the same run:
#   bench/memory/run.sh [RUNS] [CASE...]
# after: cmake --preset bench && cmake --build build-bench --target memory_probe empty_window corvane-devserver
#
# Cases (default: all): floor signin 24 2000 10000. The channel cases start
# build-bench/devserver/corvane-devserver on a free port (2,000 channels in 50 bundles, 10,000 in
# 100, 24 in its default 4), sign in with the development identity, show the mosaic and scroll it
# through page by page (bench/memory/memory_probe: the program's own start-up and window, driven
# by its keys). Each case runs with accessibility off and on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1),
# both inside one private D-Bus session bus with the accessibility bus (at-spi2-core) started.
# Under Xvfb when it is installed (the xcb platform, as a user runs it), otherwise offscreen,
# where Qt has no accessibility bridge and only "off" is measured.
#
# Prints, per case: the peak resident set (/usr/bin/time %M) and the resident set after the case
# settled for 2 s (/proc/self/status VmRSS), median over RUNS with the spread (min-max), in MiB,
# and the peak as a ratio to the empty window's peak with the same accessibility setting.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${CORVANE_BENCH_BUILD:-$root/build-bench}"
probe="$build/bench/memory/memory_probe"
floor="$build/bench/startup/empty_window"
devserver="$build/devserver/corvane-devserver"
runs=${1:-1}
shift || true
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(floor signin 24 2000 10000)

for f in "$probe" "$floor" "$devserver"; do
  [ -x "$f" ] || { echo "missing $f: build the bench preset's memory_probe, empty_window and corvane-devserver" >&2; exit 1; }
done

work="$(mktemp -d -t corvane-memory.XXXXXX)"
chmod 700 "$work"
pids=()
# Ends a process this script started, after its descendants (the session bus starts the
# accessibility bus launcher, which starts a bus and a registry of its own).
kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill_tree "$pid"; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Settings and runtime files of the runs stay out of the user's own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

platform=offscreen
modes=(off)
if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 9))
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=:$((90 + RANDOM % 9)); done
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  platform=xcb
  if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --nofork --print-address=3 3>"$work/bus.address" >"$work/bus.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus.address")"
    export DBUS_SESSION_BUS_ADDRESS
    # Qt's bridge turns on only where the accessibility bus is already registered: asking for its
    # address starts it (the session bus activates at-spi-bus-launcher).
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1; then
      modes=(off on)
    else
      echo "no accessibility bus (at-spi2-core): measuring with accessibility off only" >&2
    fi
  fi
fi
export QT_QPA_PLATFORM=$platform

start_server() {   # channels bundles -> sets port
  local log="$work/devserver-$1.log"
  "$devserver" --host 127.0.0.1 --port 0 --channels "$1" --bundles "$2" >"$log" 2>&1 &
  server=$!
  pids+=("$server")
  for _ in $(seq 200); do grep -q "listening on" "$log" && break; sleep 0.05; done
  port=$(grep -o 'listening on [^ ]*' "$log" | sed 's/.*://')
  [ -n "$port" ] || { echo "the development server did not start:" >&2; cat "$log" >&2; exit 1; }
}

stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}

run_once() {   # accessibility command... -> "peak_kb settled_kb", or nothing when the run failed
  local a11y=$1 out="$work/out" peak="$work/peak" switch=(-u QT_LINUX_ACCESSIBILITY_ALWAYS_ON)
  shift
  [ "$a11y" = on ] && switch=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
  # The probe times itself out, unless its event loop never comes back to its timer.
  if ! /usr/bin/time -o "$peak" -f "%M" timeout 150 env "${switch[@]}" "$@" >"$out" 2>"$work/err"; then
    { grep "memory_probe" "$work/err" || echo "no answer within 150 s"; } | head -n 1 >"$work/failure"
    return
  fi
  printf '%s %s\n' "$(tail -n 1 "$peak")" "$(awk '$1 == "settled_kb" {print $2}' "$out")"
}

# median and spread of KiB values, in MiB: "median (min-max)"
summary() { sort -n | awk '{a[NR]=$1} END {
  m = NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2
  if (NR > 1) printf "%6.1f (%.1f-%.1f)", m/1024, a[1]/1024, a[NR]/1024; else printf "%6.1f", m/1024 }'; }
median() { sort -n | awk '{a[NR]=$1} END {print NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

declare -A floor_peak
measure() {   # label a11y command...
  local label=$1 a11y=$2 peaks=() settled=() p s
  shift 2
  for _ in $(seq "$runs"); do
    p= s=
    read -r p s < <(run_once "$a11y" "$@") || true
    if [ -z "$s" ]; then
      printf '%-26s %-4s  failed: %s\n' "$label" "$a11y" "$(cat "$work/failure" 2>/dev/null)"
      return
    fi
    peaks+=("$p"); settled+=("$s")
  done
  local mp
  mp=$(printf '%s\n' "${peaks[@]}" | median)
  [ "$label" = "empty Qt window" ] && floor_peak[$a11y]=$mp
  printf '%-26s %-4s  peak %-22s settled %-22s %s\n' "$label" "$a11y" \
    "$(printf '%s\n' "${peaks[@]}" | summary)" "$(printf '%s\n' "${settled[@]}" | summary)" \
    "$(awk -v p="$mp" -v f="${floor_peak[$a11y]:-0}" 'BEGIN { if (f > 0) printf "%.2fx the empty window", p / f }')"
}

echo "platform $platform, $runs run(s) per case, MiB: median (min-max)"
for case in "${cases[@]}"; do
  for a11y in "${modes[@]}"; do
    case $case in
      floor) measure "empty Qt window" "$a11y" "$floor" settle 2000 ;;
      signin) measure "sign-in screen" "$a11y" "$probe" signin ;;
    esac
  done
  case $case in
    floor | signin) ;;
    24 | 2000 | 10000)
      bundles=4
      [ "$case" = 2000 ] && bundles=50
      [ "$case" = 10000 ] && bundles=100
      start_server "$case" "$bundles"
      for a11y in "${modes[@]}"; do
        measure "mosaic, $case channels" "$a11y" "$probe" mosaic "$port"
      done
      stop_server
      ;;
    *) echo "unknown case $case (floor signin 24 2000 10000)" >&2; exit 2 ;;
  esac
done
