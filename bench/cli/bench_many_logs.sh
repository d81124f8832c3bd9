#!/usr/bin/env bash
# tavrolin-tool over many tiny logs (default 10,000: a header and three values each), whole
# processes: render -o DIR/ (which checks each image against every log before it draws)
# beside gridtime over the same logs, the best of N runs (default 3) each, and the images'
# check alone, which refuses at once when one image would overwrite a log. Builds the tool
# in Release into build-bench/.
#   bench_many_logs.sh [LOGS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-10000}
runs=${2:-3}
export LC_ALL=C

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF \
  -DTAVROLIN_QT=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target tavrolin-tool >/dev/null
tool=$PWD/build-bench/tools/cli/tavrolin-tool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs" "$work/images"
for ((i = 0; i < count; i++)); do
  printf '15.03.2024 %02d:%02d:%02d\r\n20000\r\n20010\r\n19990\r\n' \
    $((i / 3600 % 24)) $((i / 60 % 60)) $((i % 60)) >"$work/logs/NetzLog_$i.txt"
done
cd "$work/logs"
logs=(NetzLog_*.txt)
cp "${logs[-1]}" "$work/logs/last.png"  # a log named as its image would be: refused

best() {
  local best=""
  for ((r = 0; r < runs; r++)); do
    local t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    local t=$(echo "$EPOCHREALTIME - $t0" | bc)
    if [ -z "$best" ] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  echo "$best"
}

echo "$count logs, $runs runs each, $(nproc) cores"
grid=$(best "$tool" gridtime "${logs[@]}")
printf '%-44s %8.3f s\n' "gridtime" "$grid"
printf '%-44s %8.3f s\n' "render -o DIR/ (the check, then refused)" \
  "$(best "$tool" render "${logs[@]}" last.png -o "$work/logs/" --format png)"
render=$(best "$tool" render "${logs[@]}" -o "$work/images/" --size 31x21)
printf '%-44s %8.3f s  %5.1f x gridtime\n' "render -o DIR/ --size 31x21" "$render" \
  "$(echo "$render / $grid" | bc -l)"
render=$(best "$tool" render "${logs[@]}" -o "$work/images/")
printf '%-44s %8.3f s  %5.1f x gridtime\n' "render -o DIR/ (1100x562)" "$render" \
  "$(echo "$render / $grid" | bc -l)"
