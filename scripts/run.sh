#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build build --target tavrolin -j"$(nproc)"
exec build/app/tavrolin
