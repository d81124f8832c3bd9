#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarks need, if missing.
# "deps.sh windows" adds what the Windows build needs: the mingw-w64 cross compiler and
# zlib for it (libpng is built from Debian's source package by build-windows.sh), Wine to
# run its tests, socat for a null-modem pair of pseudo-terminals, faketime for one clock
# shared by the Linux and the Windows recorder. "deps.sh package" adds what making the
# Debian package needs (scripts/package.sh).
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev libpng-dev fonts-dejavu-core fonts-liberation2
          libmosquitto-dev mosquitto mosquitto-clients openssl locales libc-l10n influxdb curl
          libcivetweb-dev chromium chromium-driver python3-selenium prometheus libsndfile1-dev
          libfftw3-dev faketime)
# tavrolin-tool enf reads sound files with libsndfile and transforms with FFTW 3.
# The recorder's web page is served by CivetWeb; its tests drive Debian's Chromium through
# chromium-driver from Debian's python3 with selenium, check its metrics with promtool and
# have a Prometheus of their own scrape them. The recorder's tests set its clock with
# libfaketime (faketime).
# dpkg-shlibdeps (dpkg-dev) finds the libraries' packages, and needs file; rsvg-convert
# renders the bitmap icons; desktop-file-validate checks the desktop entry; help2man makes
# the manual pages from the programs' --help; lintian checks the package; debootstrap makes
# the clean Debian 12 the package test installs it into.
[ "${1:-}" = package ] && packages+=(dpkg-dev file librsvg2-bin desktop-file-utils lintian help2man debootstrap)
# "deps.sh cross": Debian's cross compilers for arm64 and armhf and qemu to run what
# they build (the target's libraries come from scripts/cross-sysroot.sh). Not the
# crossbuild-essential packages: their dpkg-cross would upgrade this machine's perl.
[ "${1:-}" = cross ] && packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static
                                   binutils-aarch64-linux-gnu binutils-arm-linux-gnueabihf)
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine64 socat faketime)
fi

# libFuzzer for the fuzzing run, where clang is there.
if command -v clang++ >/dev/null; then
  packages+=("libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # Debian enables and starts the daemons that come with these packages (mosquitto,
  # influxdb); the tests start their own where they need one, so each service of a package
  # installed here is stopped and disabled again.
  for p in "${missing[@]}"; do
    dpkg-query -L "$p" 2>/dev/null | grep -E '^/(usr/)?lib/systemd/system/[^@/]+\.(service|socket)$' || true
  done | xargs -r -n1 basename | sort -u | while read -r unit; do
    echo "Disabling $unit (installed here for the tests, which start their own)"
    $sudo systemctl disable -q "$unit" 2>/dev/null || true
    if [ -d /run/systemd/system ]; then $sudo systemctl stop "$unit" || true; fi
  done
fi

# A German locale, whose decimal comma the run-time layer's tests read from the system
# (and whose system messages, from libc-l10n, the English reasons must not take).
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
