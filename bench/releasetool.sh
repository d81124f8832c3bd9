# Sourced by the benchmark scripts from the top of the clone: GNU time for the peak memory
# (installed when missing), and tavrolin-tool and tavrolin-sim built in Release into
# build-bench/, named by $tool and $sim.
if [ ! -x /usr/bin/time ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends time
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF \
  -DTAVROLIN_QT=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target tavrolin-tool tavrolin-sim >/dev/null
tool=$PWD/build-bench/tools/cli/tavrolin-tool
sim=$PWD/build-bench/tools/simulator/tavrolin-sim

# measure CMD...: the best and median wall time of $runs runs (seconds) as $best and
# $median, and the peak memory as $peak_mb; the command's output goes to $measure_out
# (/dev/null unless set), its peak to $work/rss.
measure() {
  local times=() peak=0
  for ((i = 0; i < runs; i++)); do
    local t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/rss" "$@" >"${measure_out:-/dev/null}" 2>&1 || true
    local t1=$EPOCHREALTIME
    times+=("$(echo "$t1 - $t0" | bc)")
    local kb
    kb=$(tail -n 1 "$work/rss")
    ((kb > peak)) && peak=$kb
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -g)
  best=$(echo "$sorted" | head -n 1)
  median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
  peak_mb=$((peak / 1024))
}
