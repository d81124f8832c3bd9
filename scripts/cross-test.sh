#!/usr/bin/env bash
# Cross-builds Tavrolin for a Raspberry Pi's architecture and runs it under qemu-user:
#   bash scripts/cross-test.sh arm64|armhf         the equality tests (below)
#   bash scripts/cross-test.sh arm64|armhf --all   every test program under emulation
# The equality tests: the arithmetic (every period, the chart's mapping for the golden
# charts' pixels and values, against the fingerprints taken on a PC), the chart tests with
# the golden chart, and tavrolin-tool's outputs for the simulator's day log (render, stats,
# csv and the grid analysis), and tavrolin-record's log of one byte stream, byte for byte
# the same as this machine's build gives. The build folder is build-<arch>; this
# machine's programs come from build-cross-host, or the build folder named by
# TAVROLIN_HOST_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: cross-test.sh arm64|armhf [--all]}
all=false
[ "${2:-}" = --all ] && all=true
[ -f "cmake/linux-$arch.cmake" ] || { echo "cross-test.sh: no cross build for '$arch'" >&2; exit 2; }
scripts/deps.sh cross
sysroot=$(scripts/cross-sysroot.sh "$arch")
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
build=build-$arch
host=${TAVROLIN_HOST_BUILD:-build-cross-host}

echo "=== $build"
# A build folder configured against another folder of libraries starts afresh: its cache
# holds that folder's paths (pkg-config's findings among them).
grep -qsx "TAVROLIN_SYSROOT:[A-Z]*=$sysroot" "$build/CMakeCache.txt" || rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux-$arch.cmake" -DTAVROLIN_SYSROOT="$sysroot" >/dev/null
if $all; then
  cmake --build "$build" -j"$jobs"
  skip=()
  if [ ! -e "/proc/sys/fs/binfmt_misc/$(sed -n 's/^set(TAVROLIN_QEMU \(.*\)-static)$/\1/p' \
      "cmake/linux-$arch.cmake")" ]; then
    # Without the kernel handing foreign programs to qemu (binfmt_misc), a test program
    # cannot start another of the build's programs (the simulator, the recorder, the
    # tool), and qemu-user 7.2 has no termios2 calls, which exact rates need.
    echo "cross-test.sh: no binfmt_misc entry for qemu: the cases that start programs are left out"
    skip=(-E '^(RecordProgram|RecordPublishing|Simulator|WrittenLog)\.|^Tool\.Program|^programs_command_line$|^PtyTest\.RatesWithoutATermiosConstant')
  fi
  (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2 "${skip[@]}")
  exit
fi
tests=(platform_tests live_core_tests replay_core_tests chart_tests)
cmake --build "$build" -j"$jobs" --target "${tests[@]}" tavrolin-tool tavrolin-record
qemu=$(sed -n 's/^set(TAVROLIN_QEMU \(.*\))$/\1/p' "cmake/linux-$arch.cmake")
run() { "$qemu" -L "$sysroot" "$@"; }
for t in platform/platform_tests live/live_core_tests replay/replay_core_tests chart/chart_tests; do
  echo "--- $arch: $t"
  # qemu-user does not pass on the serial line settings' ioctls (ENOSYS) for the
  # reconnect cases' pseudo-terminals; the full run (--all) shows them.
  run "$build/tests/$t" --gtest_brief=1 --gtest_filter=-PtyReconnect.*
done

# The tool's outputs against this machine's, for the simulator's day log.
[ -f "$host/CMakeCache.txt" ] ||
  cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_TESTS=OFF \
    -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build "$host" -j"$jobs" --target tavrolin-tool tavrolin-sim tavrolin-record >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/NetzLog_20240315_000000.txt
"$host/tools/simulator/tavrolin-sim" --write-log "$log" --start "15.03.2024 00:00:00" --seed 1
# And two hours over midnight, for the analysis of more than one day.
night=$work/NetzLog_20240315_230000.txt
"$host/tools/simulator/tavrolin-sim" --write-log "$night" --start "15.03.2024 23:00:00" \
  --seed 2 --lines 7200
export TZ=Europe/Berlin  # the CSV's offsets
outputs=(day.bmp day.png stats.txt day.csv influx.txt gridtime.txt quality.txt events.txt
         overview.bmp overview.png)
for side in pc "$arch"; do
  mkdir "$work/$side"
  tool=("$host/tools/cli/tavrolin-tool")
  [ "$side" = pc ] || tool=(run "$build/tools/cli/tavrolin-tool")
  out=$work/$side
  "${tool[@]}" render "$log" -o "$out/day.bmp" >/dev/null
  "${tool[@]}" render "$log" -o "$out/day.png" >/dev/null
  "${tool[@]}" stats "$log" "$night" >"$out/stats.txt"
  "${tool[@]}" csv "$log" >"$out/day.csv"
  "${tool[@]}" csv --format influx "$night" >"$out/influx.txt"
  "${tool[@]}" gridtime "$log" "$night" >"$out/gridtime.txt"
  "${tool[@]}" quality "$log" "$night" >"$out/quality.txt"
  "${tool[@]}" events "$log" "$night" >"$out/events.txt"
  "${tool[@]}" overview "$log" "$night" -o "$out/overview.bmp" >/dev/null
  "${tool[@]}" overview "$log" "$night" -o "$out/overview.png" >/dev/null
done
for f in "${outputs[@]}"; do
  [ -s "$work/pc/$f" ] || { echo "cross-test.sh: $f is empty" >&2; exit 1; }
  cmp "$work/pc/$f" "$work/$arch/$f" || { echo "cross-test.sh: $arch's $f differs" >&2; exit 1; }
done
echo "--- $arch: tavrolin-tool's render (BMP, PNG), stats, csv (and InfluxDB lines), gridtime,"
echo "    quality, events and overview (BMP, PNG): the same bytes as on this machine"

# The recorder on the same byte stream from a pseudo-terminal (faulty lines among the
# good ones): the same values logged. The simulator pulls the plug once the recorder has
# taken every line, and the recorder, which does not reopen a pseudo-terminal, ends its log
# and exits.
record() {  # <side> <recorder command...>
  local side=$1
  shift
  mkdir "$work/rec-$side"
  coproc sim { exec "$host/tools/simulator/tavrolin-sim" --seed 11 --bad 0.2 --rate 60 \
    --close-after 600 --wait-reader; }
  local pty
  read -r -t 10 pty <&"${sim[0]}" || { echo "cross-test.sh: no simulator" >&2; exit 1; }
  "$@" "$pty" --dir "$work/rec-$side" 2>"$work/rec-$side.err" &
  local rec=$!
  wait "$sim_PID" || true
  wait "$rec" || true
  grep -q 'closed; a pseudo-terminal is not opened again' "$work/rec-$side.err" ||
    { cat "$work/rec-$side.err" >&2; echo "cross-test.sh: $side recorder failed" >&2; exit 1; }
  tail -q -n +2 "$work/rec-$side"/NetzLog_*.txt >"$work/rec-$side.values"
}
record pc "$host/tools/recorder/tavrolin-record"
record "$arch" run "$build/tools/recorder/tavrolin-record"
[ -s "$work/rec-pc.values" ] || { echo "cross-test.sh: the recorder logged nothing" >&2; exit 1; }
cmp "$work/rec-pc.values" "$work/rec-$arch.values" ||
  { echo "cross-test.sh: $arch's recorder logged other values" >&2; exit 1; }
echo "--- $arch: tavrolin-record on the same stream: the same $(wc -l <"$work/rec-pc.values") values logged"
