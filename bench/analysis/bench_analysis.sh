#!/usr/bin/env bash
# tavrolin-tool's commands over a year of day logs (365 logs made by the simulator, about
# 31.5 million lines), whole processes, warm, beside cat reading the same files: on all
# cores and on one (taskset and --jobs 1). Prints the best and the median of N runs (default
# 5), MB/s of log per core on one core, the ratio to cat, and the peak memory of each.
# Builds the tool in Release into build-bench/; installs GNU time if it is missing.
#   bench_analysis.sh [RUNS] [FOLDER]   (FOLDER keeps the year between runs)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
export LC_ALL=C TZ=Europe/Berlin

. bench/releasetool.sh

work=${2:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/year" "$work/images"
if [ "$(find "$work/year" -name 'NetzLog_*.txt' | wc -l)" -ne 365 ]; then
  for d in $(seq 0 364); do
    day=$(date -u -d "2024-01-01 + $d days" +%d.%m.%Y)
    name=$(date -u -d "2024-01-01 + $d days" +%Y%m%d)
    "$sim" --write-log "$work/year/NetzLog_${name}_000000.txt" --start "$day 00:00:00" --seed "$d" &
    if ((d % $(nproc) == $(nproc) - 1)); then wait; fi
  done
  wait
fi
cd "$work/year"
logs=(NetzLog_*.txt)
bytes=$(cat "${logs[@]}" | wc -c)
lines=$(cat "${logs[@]}" | wc -l)
cat "${logs[@]}" >/dev/null  # warm


echo "$((${#logs[@]})) day logs, $((bytes / 1000000)) MB, $lines lines, $runs runs each, $(nproc) cores"
measure cat "${logs[@]}"
cat_all=$best
measure taskset -c 0 cat "${logs[@]}"
cat_one=$best
printf '%-30s %9s %9s %9s %8s %8s\n' "" "best s" "median s" "MB/s" "x cat" "peak MB"
printf '%-30s %9.3f %9.3f %9.0f %8s %8s\n' "cat (all cores)" "$cat_all" "$cat_all" \
  "$(echo "$bytes / $cat_all / 1000000" | bc -l)" 1.0 -
printf '%-30s %9.3f %9.3f %9.0f %8s %8s\n' "cat (one core)" "$cat_one" "$cat_one" \
  "$(echo "$bytes / $cat_one / 1000000" | bc -l)" 1.0 -
row() {
  local name=$1 ref=$2
  shift 2
  measure "$@"
  printf '%-30s %9.3f %9.3f %9.0f %8.1f %8s\n' "$name" "$best" "$median" \
    "$(echo "$bytes / $best / 1000000" | bc -l)" "$(echo "$best / $ref" | bc -l)" "$peak_mb"
}
for command in "quality --by month" gridtime events stats; do
  # shellcheck disable=SC2086
  row "$command" "$cat_all" "$tool" $command "${logs[@]}"
  # shellcheck disable=SC2086
  row "$command (one core)" "$cat_one" taskset -c 0 "$tool" $command --jobs 1 "${logs[@]}"
done
row "render -o DIR/" "$cat_all" "$tool" render "${logs[@]}" -o "$work/images/"
row "render -o DIR/ (one core)" "$cat_one" taskset -c 0 "$tool" render --jobs 1 "${logs[@]}" \
  -o "$work/images/"
