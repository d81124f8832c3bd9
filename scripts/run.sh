#!/usr/bin/env bash
# Installs what is missing, builds every program into build/ (the window app/tavrolin,
# tools/recorder/tavrolin-record, tools/cli/tavrolin-tool, tools/simulator/tavrolin-sim)
# and starts the window; "run.sh --build" only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
[ "${1:-}" = --build ] && exit 0
exec build/app/tavrolin
