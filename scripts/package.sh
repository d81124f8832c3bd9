#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin in Release without tests and makes the Debian
# package. Only the package's path goes to standard output; the build's own output goes to
# standard error. The build folder is build-package, or $1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package >&2
dir=${1:-build-package}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build "$dir" -j"$(nproc)" >&2
rm -f "$dir"/tavrolin_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=("$dir"/tavrolin_*.deb)
[ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
realpath "${deb[0]}"
