#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz and runs each for
# a few seconds from its seed corpus: a crash, a sanitizer report, a failed check or a
# slow input fails the run. FUZZ_SECONDS sets the time per target (default 3).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${FUZZ_SECONDS:-3}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVROLIN_FUZZ=ON -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
root="$PWD"
cd build-fuzz/tests/fuzz
for name in inifile textfile text decode logread marks; do
  rm -rf "found-$name"  # inputs the run adds; the seeds in the source tree stay as they are
  mkdir -p "found-$name"
  if ! ./fuzz_"$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      "found-$name" "$root/tests/fuzz/corpus/$name" >"fuzz_$name.log" 2>&1; then
    tail -n 60 "fuzz_$name.log"
    echo "fuzz_$name failed; the input is in $PWD"
    exit 1
  fi
  echo "fuzz_$name: $(grep -m1 '^Done' "fuzz_$name.log")"
done
