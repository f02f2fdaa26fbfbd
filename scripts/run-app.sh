#!/usr/bin/env bash
# Builds Corvane Network and runs it against the development server on this machine
# (127.0.0.1:9600, plaintext, sample data; sign in with the development identity).
# Without a display it runs the screenshot tour under Xvfb instead and says where the PNGs went.
#   scripts/run-app.sh [extra corvane-devserver options, e.g. --channels 2000]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev

build="$root/build"
devserver="$build/devserver/corvane-devserver"
app="$build/host/corvane-network"
tour="$build/tools/tour/corvane-tour"
headless=false
if [ "$(uname -s)" = Darwin ]; then
  app="$build/host/Corvane Network.app/Contents/MacOS/Corvane Network"
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=true
fi

if $headless; then
  # No display: a short scripted session under Xvfb. The tour starts its own development server
  # in-process, signs in, visits every section and writes PNGs in light and dark.
  shots="${CORVANE_SCREENSHOTS:-$build/screenshots}"
  mkdir -p "$shots"
  echo "No display: running the screenshot tour under Xvfb."
  xvfb-run -a -s "-screen 0 1600x1000x24" "$tour" "$shots"
  echo "Screenshots of the sign-in screen, every section and the menus (light and dark): $shots"
  exit 0
fi

log="$(mktemp -t corvane-devserver.XXXXXX)"
"$devserver" --host 127.0.0.1 --port 9600 "$@" >"$log" 2>&1 &
server_pid=$!
cleanup() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT INT TERM

# The server prints "listening on HOST:PORT" first once it is up.
for _ in $(seq 1 100); do
  grep -q "listening on" "$log" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "The development server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q "listening on" "$log" || { echo "The development server did not come up." >&2; exit 1; }
head -n 1 "$log"

"$app"
