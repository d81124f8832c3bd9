#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tavrolin need, if missing.
# "deps.sh windows" adds what the Windows build needs: the mingw-w64 cross compiler,
# Wine to run its tests, socat for a null-modem pair of pseudo-terminals.
set -euo pipefail

packages=(build-essential cmake pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev fonts-dejavu-core fonts-liberation2)
if [ "${1:-}" = "windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 socat)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
