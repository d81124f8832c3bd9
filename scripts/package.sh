#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin in Release without tests and makes the Debian
# package. Only the package's path goes to standard output; the build's own output goes to
# standard error. The build folder is build-package, or $1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package >&2
dir=${1:-build-package}

# Debian's hardening: fortified functions, stack protector, full RELRO and bind-now.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cmake --build "$dir" -j"$(nproc)" >&2
rm -f "$dir"/tavrolin_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=("$dir"/tavrolin_*.deb)
[ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
realpath "${deb[0]}"
