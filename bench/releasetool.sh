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
