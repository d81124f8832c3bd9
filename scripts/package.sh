#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin in Release without tests and makes the Debian
# packages tavrolin-record, tavrolin-tools and tavrolin. Only the packages' paths go to
# standard output, one a line; the build's own output goes to standard error. The build
# folder is build-package, or $1. One run at a time per folder (a lock in it), and the
# packages are made from an empty staging folder every time.
#
# "package.sh --arch arm64 [dir]" (or armhf) cross-builds the packages for that machine
# (a Raspberry Pi) into build-package-arm64: Debian's cross compiler, the target's
# libraries from scripts/cross-sysroot.sh, and dpkg-shlibdeps run against that folder's
# own package database, so that Depends names the target's library packages.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=""
if [ "${1:-}" = --arch ]; then
  arch=${2:?package.sh: --arch arm64 or --arch armhf}
  shift 2
  [ -f "cmake/linux-$arch.cmake" ] || { echo "package.sh: no cross build for '$arch'" >&2; exit 2; }
fi
scripts/deps.sh package >&2
dir=${1:-build-package${arch:+-$arch}}
mkdir -p "$dir"
exec 9>"$dir/.package.lock"
flock 9
cross=()
env=()
if [ -n "$arch" ]; then
  scripts/deps.sh cross >&2
  sysroot=$(scripts/cross-sysroot.sh "$arch")
  cross=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux-$arch.cmake" -DTAVROLIN_SYSROOT="$sysroot")
  # A folder configured against another folder of libraries starts afresh: its cache holds
  # that folder's paths (pkg-config's findings among them).
  grep -qsx "TAVROLIN_SYSROOT:[A-Z]*=$sysroot" "$dir/CMakeCache.txt" || rm -f "$dir/CMakeCache.txt"
  env=(DPKG_ADMINDIR="$sysroot/var/lib/dpkg" DEB_HOST_ARCH="$arch")
fi

# Debian's hardening: fortified functions, stack protector, full RELRO and bind-now
# (the target's flags for a cross build).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
[ -n "$arch" ] && export DEB_HOST_ARCH="$arch"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_TESTS=OFF -DTAVROLIN_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${cross[@]}" >&2
cmake --build "$dir" -j"$(nproc)" >&2
# Staged afresh: what an earlier run left there would end up in a package.
rm -rf "$dir/_CPack_Packages" "$dir"/tavrolin*.deb
(cd "$dir" && env "${env[@]}" cpack -G DEB >&2)
for name in tavrolin-record tavrolin-tools tavrolin; do
  deb=("$dir/${name}_"*.deb)
  [ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package $name" >&2; exit 1; }
  realpath "${deb[0]}"
done
