#!/usr/bin/env bash
# tavrolin-tool against gnuplot on the same day's log (86 400 values, 1100 x 562), whole
# processes, in one run: render to BMP and PNG, stats and csv. Prints the best and the
# median of N runs of each (default 15). Installs gnuplot-nox if it is missing; builds
# the tool in Release into build-bench/.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
export LC_ALL=C  # "." in the times, whatever the user's locale

if ! command -v gnuplot >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends gnuplot-nox
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target tavrolin-tool tavrolin-sim >/dev/null
tool=build-bench/tools/cli/tavrolin-tool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/NetzLog_20240315_000000.txt
build-bench/tools/simulator/tavrolin-sim --write-log "$log" --start "15.03.2024 00:00:00" --seed 1

# gnuplot draws the same: hours of the day on X, 1e6 / period on Y, header skipped.
cat >"$work/day.gp" <<GP
set terminal png size 1100,562
set output "$work/gnuplot.png"
set datafile separator "\r"
set xrange [0:24]
set yrange [49.5:50.5]
set grid
plot "$log" every ::1 using (\$0/3600):(1e6/\$1) with lines notitle
GP

# Best and median wall time of `runs` runs of the command, in milliseconds.
measure() {
  local name=$1
  shift
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0=$EPOCHREALTIME
    "$@" >/dev/null
    local t1=$EPOCHREALTIME
    times+=("$t0 $t1")
  done
  printf '%s\n' "${times[@]}" | awk '{ print ($2 - $1) * 1000 }' | sort -g | awk -v name="$name" '
    { t[NR] = $1 }
    END { printf "%-34s best %8.1f ms   median %8.1f ms\n", name, t[1], t[int((NR + 1) / 2)] }'
}

echo "day log: $(wc -l <"$log") lines, $runs runs each, whole processes"
measure "tavrolin-tool render -> BMP" "$tool" render "$log" -o "$work/day.bmp" --xmax 24
measure "tavrolin-tool render -> PNG" "$tool" render "$log" -o "$work/day.png" --xmax 24
measure "gnuplot (png terminal) -> PNG" gnuplot "$work/day.gp"
measure "tavrolin-tool stats" "$tool" stats "$log"
measure "tavrolin-tool csv" "$tool" csv "$log"
