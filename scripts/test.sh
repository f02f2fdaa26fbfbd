#!/usr/bin/env bash
# Builds everything and runs every test headless (offscreen platform, servers on 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
