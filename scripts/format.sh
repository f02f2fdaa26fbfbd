#!/usr/bin/env bash
# Formats every C++ file of ours with the root .clang-format (generated code lives in build folders).
# --check: report files that would change, change nothing, exit 1 if any would.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run -Werror)
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --style=file "${mode[@]}"
