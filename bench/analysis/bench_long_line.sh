#!/usr/bin/env bash
# The peak memory of tavrolin-tool's commands over a day's log and over damaged logs of
# the same or a far greater size: a 2 GB line without a line end, and a header followed by
# 2 GB of NUL bytes (both holes in the file, so they take no disk; the first says that it
# has no header line). A line is read in
# bounded memory: every row should stay at the day log's few MB. Prints the peak resident
# memory (GNU time) and the wall time of each. Builds the tool in Release into
# build-bench/; installs GNU time if it is missing.
#   bench_long_line.sh [GB]   (default 2)
set -euo pipefail
cd "$(dirname "$0")/../.."
gb=${1:-2}
export LC_ALL=C

. bench/releasetool.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sim" --write-log "$work/day.txt" --start "15.03.2024 00:00:00" --seed 1
size=$((gb * 1024 * 1024 * 1024))
truncate -s "$size" "$work/noend.txt"  # one line of NULs without a line end
printf 'x' | dd of="$work/noend.txt" conv=notrunc status=none
printf '15.03.2024 00:00:00\r\n' >"$work/nul.txt"  # a header, then NULs
truncate -s "$size" "$work/nul.txt"

printf '%-34s %10s %10s\n' "" "peak MB" "wall s"
for log in day noend nul; do
  for command in "render -o $work/out.png" stats gridtime quality csv; do
    # shellcheck disable=SC2086
    set -- $command
    name=$1
    shift
    /usr/bin/time -f "%M %e" -o "$work/time" "$tool" "$name" "$work/$log.txt" "$@" \
      >/dev/null 2>"$work/err" || true
    read -r kb wall < <(tail -n 1 "$work/time")
    printf '%-34s %10d %10s\n' "$name $log.txt" "$((kb / 1024))" "$wall"
  done
done
