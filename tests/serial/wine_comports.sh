#!/usr/bin/env bash
# Runs the Windows COM port tests under Wine against pseudo-terminals:
#   wine_comports.sh <wine runner> <serial_comport_test.exe> <links folder> <tavrolin-sim>
# The Wine prefix maps COM5, COM6 and COM7 to the links "port", "device" and "sim" in the
# links folder (scripts/build-windows.sh). Here socat joins "port" and "device" as a
# null-modem pair, and "sim" follows the simulator: 40 lines, then the plug is pulled,
# then a new simulator (a new terminal) with 20 lines, as a replugged adapter would be.
set -euo pipefail
set -m  # each helper in a process group of its own, ended as a whole
run=$1 exe=$2 links=$3 sim=$4
mkdir -p "$links"
rm -f "$links"/port "$links"/device "$links"/sim "$links"/sent*.txt

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$links/sim"
}
trap cleanup EXIT

socat PTY,link="$links/port",raw,echo=0 PTY,link="$links/device",raw,echo=0 &
pids+=($!)

# Each simulator prints its terminal first; the link follows it. The terminal is held
# open here as a real line is always there: Wine opens and closes the device's descriptor
# now and then, which the simulator would take for a reader gone away (and drop what
# it had not read). The link goes before the terminal is let go, as udev removes an
# adapter's name: left behind, it would lead COM7 to whichever terminal takes the number
# next, another test's among them.
serve() {  # <sent file> <simulator options...>
  local sent=$1
  shift
  "$sim" --wait-reader --rate 20 --echo "$@" 2>"$sent" | {
    read -r terminal
    exec 3<"$terminal"
    ln -sfn "$terminal" "$links/sim"
    cat >/dev/null
    rm -f "$links/sim"
  }
}
(
  serve "$links/sent1.txt" --seed 5 --close-after 40
  serve "$links/sent2.txt" --seed 6 --count 20
) &
pids+=($!)

for _ in $(seq 600); do  # 30 s: a busy machine is slow to start them
  [ -e "$links/port" ] && [ -e "$links/device" ] && break
  sleep 0.05
done

windows() { echo "Z:$1"; }
TAVROLIN_TEST_COM_PAIR=COM5,COM6 TAVROLIN_TEST_COM_SIM=COM7 \
  TAVROLIN_TEST_SIM_SENT="$(windows "$links/sent1.txt");$(windows "$links/sent2.txt")" \
  "$run" "$exe"
