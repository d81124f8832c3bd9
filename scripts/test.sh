#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin with its tests and runs every test: the
# normal build, then the AddressSanitizer + UndefinedBehaviorSanitizer build, then the
# serial thread tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

run_suite() {  # <build dir> <ctest filter or ""> <cmake options...>
  local dir=$1 filter=$2
  shift 2
  echo "=== $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" ${filter:+-R "$filter"})
}

run_suite build-tests "" -DTAVROLIN_BENCH=ON
run_suite build-asan "" -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BENCH=OFF
run_suite build-tsan "Serial|Comm" -DTAVROLIN_TSAN=ON -DTAVROLIN_BENCH=OFF
echo "All tests passed."
