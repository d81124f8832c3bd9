#!/usr/bin/env bash
# Cross-builds Tavrolin's Qt-free libraries, tools and tests for 64-bit Windows with
# mingw-w64 (build-windows/) and runs the tests under Wine, with a Wine prefix of their
# own in the build folder and no display. The serial tests reach COM ports that Wine
# maps to pseudo-terminals: a null-modem pair made by socat, and the device simulator
# (built for Linux in build-windows/host).
#
#   bash scripts/build-windows.sh            build and test
#   bash scripts/build-windows.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

build=build-windows
jobs="$(nproc)"
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The programs built for Windows: the Qt-free tests and the tools.
windows_targets=(platform_tests serial_test serial_comport_test chart_tests live_core_tests
                 replay_core_tests formats_tests publish_core_tests cli_tests analysis_tests gridwatch_tests
                 tavrolin-tool tavrolin_record_test tavrolin-record regional_settings_test)

mkdir -p "$build"
# One run at a time in this folder: two would share the Wine prefix, its COM port links
# and the null-modem pair, and each would end the other's Wine server.
exec 9>"$build/.lock"
if ! flock -n 9; then
  echo "Waiting for the other run in $build to end..."
  flock 9
fi

# libpng for Windows, once: Debian has no mingw-w64 build of it, so it is built here from
# Debian's source package against Debian's mingw-w64 zlib. apt fetches the source with a
# source list and state of its own in $build/apt, leaving the system's apt untouched.
deps="$PWD/$build/deps"
if [ ! -f "$deps/lib/libpng16.a" ]; then
  echo "=== libpng for Windows"
  apt="$PWD/$build/apt"
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/src"
  suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian $suite main" >"$apt/sources.list"
  aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
           -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
           -o APT::Sandbox::User="$(id -un)")
  apt-get "${aptopts[@]}" update -qq
  (cd "$apt/src" && apt-get "${aptopts[@]}" source -qq libpng1.6 >/dev/null)
  cmake -S "$(echo "$apt"/src/libpng1.6-*/)" -B "$build/libpng" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF >/dev/null
  cmake --build "$build/libpng" -j"$jobs" >/dev/null
  cmake --install "$build/libpng" >/dev/null
fi

echo "=== $build"
# CTest runs each Windows program through this, with this build's Wine prefix.
cat >"$build/wine-run" <<EOF
#!/bin/sh
export WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all
exec sh "$PWD/scripts/wine-run.sh" "\$@"
EOF
chmod +x "$build/wine-run"

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_BENCH=OFF \
  -DTAVROLIN_GTEST_SOURCE=/usr/src/googletest -DTAVROLIN_WINDOWS_DEPS="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/$build/wine-run" \
  -DTAVROLIN_WINE_LINKS="$PWD/$build/com" \
  -DTAVROLIN_HOST_SIMULATOR="$PWD/$build/host/tools/simulator/tavrolin-sim" \
  -DTAVROLIN_HOST_TOOL="$PWD/$build/host/tools/cli/tavrolin-tool" \
  -DTAVROLIN_HOST_RECORDER="$PWD/$build/host/tools/recorder/tavrolin-record" >/dev/null
cmake --build "$build" -j"$jobs" --target "${windows_targets[@]}"

# Built for this machine: the simulator feeds the Windows programs' COM ports and writes
# logs; the Linux tool's output and the Linux recorder's logs are what the Windows ones
# must equal.
cmake -S . -B "$build/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVROLIN_QT=OFF \
  -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF >/dev/null
cmake --build "$build/host" -j"$jobs" --target tavrolin-sim tavrolin-tool tavrolin-record

[ "${1:-}" = "--build" ] && exit 0

# The Wine prefix, once, and its COM ports: COM5 and COM6 are the two ends of a null-modem
# pair, COM7 the simulator of the serial test, COM8 the one of the recorder test, each
# through a link in $build/com that the test points at the pseudo-terminal of the moment.
# Wine reads the mapping when it starts.
ports="5:port 6:device 7:sim 8:rec"
if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$WINEPREFIX/.tavrolin-ports" 2>/dev/null)" != "$ports" ]; then
  echo "=== Wine prefix $WINEPREFIX"
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  [ -f "$WINEPREFIX/.tavrolin-ports" ] || rm -rf "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  for port in $ports; do
    /usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Ports' /v "COM${port%%:*}" \
      /d "$PWD/$build/com/${port#*:}" /f >/dev/null
  done
  /usr/lib/wine/wineserver64 -w
  echo "$ports" >"$WINEPREFIX/.tavrolin-ports"
fi

# One Wine server for the whole run, ended when the run ends, unless one was running
# already (someone's own session with this prefix): that one serves and stays. Its system
# processes start here, away from CTest's pipes, which they would otherwise hold open.
if /usr/lib/wine/wineserver64 -p 2>/dev/null; then
  trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true' EXIT
fi
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1
(cd "$build" && ctest --output-on-failure -j"$jobs")
