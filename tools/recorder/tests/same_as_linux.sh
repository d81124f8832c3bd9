#!/usr/bin/env bash
# tavrolin-record for Windows under Wine beside the Linux one, each with a device
# simulator of its own sending the same lines, through an unplug and a replug:
#   same_as_linux.sh <wine runner> <tavrolin-record.exe> <Linux tavrolin-record>
#                    <Linux tavrolin-sim> <links folder>
# The Wine prefix maps COM8 to the link "rec" in the links folder; the Linux recorder
# reads the link "linux-rec". Both recorders see one wall clock: libfaketime holds it at
# the time written in a file, which is moved on between unplug and replug (the time a
# log is named after); steady time runs as usual. The file is read at every look at the
# clock, so the new time holds for both before the devices come back: with its cache
# (whole seconds) a recorder could name the log of the replug after the old time. Their
# logs must be the same files with the same bytes.
set -euo pipefail
set -m  # each helper in a process group of its own, ended as a whole
run=$1 winrec=$2 rec=$3 sim=$4 links=$5
work="$(mktemp -d)"
mkdir -p "$links" "$work/linux" "$work/win"
clock="$work/clock"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A link left behind would lead a later open of COM8 to a terminal number set free.
  rm -f "$links/rec" "$links/linux-rec"
  rm -rf "$work"
}
trap cleanup EXIT

faketime_lib="$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -1)"
[ -n "$faketime_lib" ] || { echo "libfaketime is missing (apt-get install faketime)"; exit 1; }
fake_clock() {  # <command...>: runs it on the clock of the file
  LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$clock" FAKETIME_NO_CACHE=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 TZ=UTC "$@"
}
set_clock() {  # <time>: whole at once, so that no reader sees a file half written
  echo "$1" >"$clock.new"
  mv -f "$clock.new" "$clock"
}

# A simulator behind a link. The terminal is held open here until the link is gone, so
# that its number cannot pass to another terminal (of the other recorder, or of another
# test) while a recorder still opens the name. Lines sent before the recorder opens the
# port wait in it.
serve() {  # <link> <sent file> <simulator options...>
  local link=$1 sent=$2
  shift 2
  "$sim" --wait-reader --rate 20 --echo "$@" 2>"$sent" | {
    read -r terminal
    exec 3<"$terminal"
    ln -sfn "$terminal" "$link"
    cat >/dev/null
    rm -f "$link"
  }
}
plug_in() {  # <phase> <simulator options...>: one simulator for each recorder
  local phase=$1
  shift
  serve "$links/linux-rec" "$work/linux-sent$phase" "$@" &
  linux_sim=$!
  pids+=($linux_sim)
  serve "$links/rec" "$work/win-sent$phase" "$@" &
  win_sim=$!
  pids+=($win_sim)
}
lines_in() {  # <log>: its lines, 0 while it is not there
  [ -f "$1" ] && wc -l <"$1" || echo 0
}
wait_for() {  # <seconds> <condition...>
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

rm -f "$links/rec" "$links/linux-rec"
set_clock "2024-03-15 14:03:27"
plug_in 1 --seed 5 --close-after 40
wait_for 10 test -L "$links/rec" -a -L "$links/linux-rec"
fake_clock "$rec" "$links/linux-rec" --dir "$work/linux" 2>"$work/linux.err" &
linux_rec=$!
pids+=($linux_rec)
fake_clock "$run" "$winrec" COM8 --dir "Z:${work//\//\\}\\win" 2>"$work/win.err" &
win_rec=$!
pids+=($win_rec)

# The first devices are unplugged once their lines are taken; the recorders wait.
wait "$linux_sim" "$win_sim"
set_clock "2024-03-15 14:05:00"
plug_in 2 --seed 6 --count 20
second=NetzLog_20240315_140500.txt
both_have_21() {
  [ "$(lines_in "$work/linux/$second")" -ge 21 ] && [ "$(lines_in "$work/win/$second")" -ge 21 ]
}
ok=0
wait_for 60 both_have_21 || ok=1

# Ctrl+C for both (each a process group of its own): Wine hands the signal to the
# program as the console's Ctrl+C.
kill -INT -- "-$linux_rec" "-$win_rec" 2>/dev/null || true
linux_status=0 win_status=0
wait "$linux_rec" || linux_status=$?
wait "$win_rec" || win_status=$?
echo "exit status: Linux $linux_status, Windows $win_status"
[ $linux_status = 0 ] && [ $win_status = 0 ] || ok=1

echo "Linux logs: $(cd "$work/linux" && echo *)"
echo "Windows logs: $(cd "$work/win" && echo *)"
# The logs are the same bytes. Their time marks are the same files with the same first
# mark; later marks follow when each recorder read its lines by the monotonic clock while
# the wall clock stands still, which no two runs share.
if [ "$(cd "$work/linux" && echo *)" != "$(cd "$work/win" && echo *)" ] ||
   ! diff -r --exclude='*.marks' "$work/linux" "$work/win"; then
  echo "the logs differ"
  ok=1
fi
for marks in "$work/linux"/*.marks; do
  if [ "$(head -2 "$marks")" != "$(head -2 "$work/win/$(basename "$marks")" | tr -d '\r')" ]; then
    echo "$(basename "$marks"): the first marks differ"
    ok=1
  fi
done
# Not vacuous: the first log holds the lines of the first device but its first (a
# program's first value has no previous one to pass the 1 Hz gate), the second all 20
# of the second device.
sent_lines() { grep -v '(nobody listening)' "$1" | tail -n +"$2" | sed 's/$/\r/'; }
same_as_sent() {  # <log> <header> <sent file> <first line taken>
  if ! { echo "$2"$'\r'; sent_lines "$3" "$4"; } | diff - "$1" >"$work/diff"; then
    echo "$(basename "$1") is not what the device sent:"
    head -20 "$work/diff"
    ok=1
  fi
}
same_as_sent "$work/linux/NetzLog_20240315_140327.txt" "15.03.2024 14:03:27" "$work/linux-sent1" 2
same_as_sent "$work/linux/$second" "15.03.2024 14:05:00" "$work/linux-sent2" 1
if [ $ok != 0 ]; then
  echo "--- Linux recorder"; cat "$work/linux.err"
  echo "--- Windows recorder"; tr -d '\r' <"$work/win.err"
fi
exit $ok
