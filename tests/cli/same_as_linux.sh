#!/usr/bin/env bash
# The Windows tavrolin-tool, run under Wine, against the Linux one on the same logs:
#   same_as_linux.sh <wine runner> <tavrolin-tool.exe> <Linux tavrolin-tool> <Linux tavrolin-sim>
# Images must be the same bytes (both sides link the same libpng and zlib sources);
# stats and csv the same text, which Windows ends with CR LF where Linux ends with LF.
set -euo pipefail
run=$1 wintool=$2 tool=$3 sim=$4
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
windows() { echo "Z:${1//\//\\}"; }

# Two hours of a wandering frequency, a short log over midnight, and one with faulty
# lines: reported ones, then a letter that ends it.
"$sim" --write-log "$dir/day.txt" --seed 11 --start "15.03.2024 14:03:27" --lines 7200
"$sim" --write-log "$dir/night.txt" --seed 12 --start "31.12.2023 23:58:00" --lines 300
"$sim" --write-log "$dir/bad.txt" --seed 11 --bad 0.02 --start "15.03.2024 14:03:27" --lines 600
failed=0

same() {  # <what> <Linux file> <Windows file>
  if cmp -s "$2" "$3"; then
    echo "same: $1"
  else
    echo "DIFFERENT: $1 ($(cmp "$2" "$3" 2>&1 | head -1))"
    failed=1
  fi
}

render() {  # <log> <image name> <render options...>
  local log=$1 name=$2 linux=0 win=0
  shift 2
  "$tool" render "$dir/$log" -o "$dir/linux-$name" "$@" 2>"$dir/linux-$name.err" || linux=$?
  "$run" "$wintool" render "$(windows "$dir/$log")" -o "$(windows "$dir/win-$name")" "$@" \
    2>"$dir/win-$name.err" || win=$?
  [ $linux = $win ] || { echo "DIFFERENT: exit status $linux and $win of render $name"; failed=1; }
  if [ -e "$dir/linux-$name" ] || [ -e "$dir/win-$name" ]; then
    same "render $log $name $*" "$dir/linux-$name" "$dir/win-$name"
  fi
  # Messages name the log as it was given: compare what follows the name.
  sed "s/^[^:]*$log: //" "$dir/linux-$name.err" >"$dir/linux-$name.msg"
  sed "s/^.*$log: //" "$dir/win-$name.err" | tr -d '\r' >"$dir/win-$name.msg"
  same "messages of render $log $name" "$dir/linux-$name.msg" "$dir/win-$name.msg"
}
render day.txt day.bmp
render day.txt day.png
render day.txt zoom.bmp --xmax 3 --offset 1 --ymin 49.9 --ymax 50.1 --size 640x400
render day.txt tiny.png --size 31x21
render night.txt night.bmp --xmax 1
render bad.txt bad.bmp
[ -s "$dir/linux-day.bmp" ] && [ -s "$dir/linux-bad.bmp.msg" ] || { echo "the Linux tool made no image or no message"; failed=1; }

# Logs named relative to the folder, so that the texts name them alike.
text() {  # <what> <command, options and logs...>
  local what=$1 linux=0 win=0
  shift
  (cd "$dir" && "$tool" "$@") >"$dir/linux-$what.txt" 2>/dev/null || linux=$?
  (cd "$dir" && "$run" "$wintool" "$@") >"$dir/win-$what.txt" 2>/dev/null || win=$?
  [ $linux = $win ] || { echo "DIFFERENT: exit status $linux and $win of $*"; failed=1; }
  [ -s "$dir/linux-$what.txt" ] || { echo "no Linux output for $what"; failed=1; }
  sed 's/$/\r/' "$dir/linux-$what.txt" >"$dir/linux-$what.crlf"
  same "$*" "$dir/linux-$what.crlf" "$dir/win-$what.txt"
}
text stats stats day.txt night.txt bad.txt
text stats-csv stats --csv day.txt night.txt
text csv csv --utc-offset +01:00 night.txt

exit $failed
