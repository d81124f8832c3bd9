#!/usr/bin/env bash
# tavrolin-tool enf: a 10-minute recording (48 kHz, its hum 25 dB under white noise, made
# from one of the logs as the tests make theirs) against a year of day logs (365 logs made
# by the simulator), whole processes, warm, on all cores and on one (taskset and --jobs 1).
# Where the time goes: the trace alone (enf --trace: reading, bringing down, the
# transforms), reading the logs alone (gridtime over the same year), and the whole match.
# Prints the best and the median of N runs (default 3) and the peak memory of each.
# Builds the tool in Release into build-bench/; installs GNU time if it is missing.
#   bench_enf.sh [RUNS] [FOLDER]   (FOLDER keeps the year and the clip between runs)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
export LC_ALL=C TZ=Europe/Berlin

. bench/releasetool.sh
make_clip=$PWD/build-bench/bench-enf-make-clip
g++ -std=c++17 -O2 -I. bench/enf/make_clip.cpp -o "$make_clip" -lsndfile

work=${2:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/year"
if [ "$(find "$work/year" -name 'NetzLog_*.txt' | wc -l)" -ne 365 ]; then
  for d in $(seq 0 364); do
    day=$(date -u -d "2024-01-01 + $d days" +%d.%m.%Y)
    name=$(date -u -d "2024-01-01 + $d days" +%Y%m%d)
    "$sim" --write-log "$work/year/NetzLog_${name}_000000.txt" --start "$day 00:00:00" --seed "$d" &
    if ((d % $(nproc) == $(nproc) - 1)); then wait; fi
  done
  wait
fi
clip=$work/clip.wav
[ -f "$clip" ] || "$make_clip" "$work/year/NetzLog_20240815_000000.txt" 50000 600 48000 "$clip"
cd "$work/year"
logs=(NetzLog_*.txt)

measure_out=$work/out  # its third line is shown below
row() {
  local name=$1
  shift
  measure "$@"
  printf '%-34s %9.3f %9.3f %8s\n' "$name" "$best" "$median" "$peak_mb"
}

echo "${#logs[@]} day logs, a 600 s recording at 48 kHz, $runs runs each, $(nproc) cores"
printf '%-34s %9s %9s %8s\n' "" "best s" "median s" "peak MB"
row "enf (all cores)" "$tool" enf "$clip" "${logs[@]}"
echo "    $(sed -n 3p "$work/out")"
row "enf (one core)" taskset -c 0 "$tool" enf --jobs 1 "$clip" "${logs[@]}"
row "  the trace alone (all cores)" "$tool" enf "$clip" --trace
row "  the trace alone (one core)" taskset -c 0 "$tool" enf --jobs 1 "$clip" --trace
row "  reading the logs: gridtime (all)" "$tool" gridtime "${logs[@]}"
row "  reading the logs: gridtime (one)" taskset -c 0 "$tool" gridtime --jobs 1 "${logs[@]}"
row "enf --segments 60 (all cores)" "$tool" enf --segments 60 "$clip" "${logs[@]}"
