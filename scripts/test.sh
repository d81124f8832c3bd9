#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin with its tests and runs every test: the
# normal build, then the AddressSanitizer + UndefinedBehaviorSanitizer build, then the
# serial thread tests under ThreadSanitizer, then (with clang) a short fuzzing run, then
# the Debian package, then arm64 and armhf under qemu, then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

configure() {  # <build dir> <cmake options...>
  local dir=$1
  shift
  echo "=== $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

configure build-tests -DTAVROLIN_BENCH=ON
cmake --build build-tests -j"$jobs"
(cd build-tests && ctest --output-on-failure -j"$jobs")

configure build-asan -DTAVROLIN_SANITIZE=ON -DTAVROLIN_BENCH=OFF
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

# The serial component's, the MQTT publisher's and the web page's feed's threads under
# ThreadSanitizer (Qt itself is not instrumented, so only these tests run here).
configure build-tsan -DTAVROLIN_TSAN=ON -DTAVROLIN_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target serial_test serial_qt_test publish_core_tests \
  publish_broker_tests tavrolin_web_test
build-tsan/tests/serial/serial_test
build-tsan/tests/serial/serial_qt_test
build-tsan/tests/publish/publish_core_tests
build-tsan/tests/publish/publish_broker_tests
build-tsan/tools/web/tavrolin_web_test
# The libFuzzer targets for a few seconds each, where clang is there.
if command -v clang++ >/dev/null; then tests/fuzz/smoke.sh; fi

# The Debian packages: their contents, an unpacked copy, and (as root) an install, an
# upgrade from 0.1.0 and a removal.
echo "=== build-package"
tests/packaging/package_test.sh

# A Raspberry Pi's architectures: the equality tests and tavrolin-tool's outputs under
# qemu, compared with this machine's, and each architecture's package (the full emulated
# suites: scripts/cross-test.sh ARCH --all).
for arch in arm64 armhf; do
  TAVROLIN_HOST_BUILD=build-tests bash scripts/cross-test.sh "$arch"
  tests/packaging/cross_package_test.sh "$arch"
done

# The Qt-free libraries and their tests cross-built for Windows and run under Wine.
bash scripts/build-windows.sh
echo "All tests passed."
