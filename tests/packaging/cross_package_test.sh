#!/usr/bin/env bash
# The package for a Raspberry Pi: "cross_package_test.sh arm64|armhf" builds it with
# scripts/package.sh --arch and checks its control fields (the architecture, Depends worked
# out for the target's libraries), its files (the programs built for the target, the
# window among them, the desktop entry, the service unit), the unit as unpacked, and
# lintian's word on it.
set -euo pipefail
cd "$(dirname "$0")/../.."
arch=${1:?usage: cross_package_test.sh arm64|armhf}
case "$arch" in
  arm64) machine="ARM aarch64" ;;
  armhf) machine="ARM, EABI5" ;;
  *) echo "cross_package_test.sh: no cross build for '$arch'" >&2; exit 2 ;;
esac
fail() {
  echo "package test ($arch): FAILED: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

deb=$(scripts/package.sh --arch "$arch" 2>"$scratch/package.log") ||
  { tail -40 "$scratch/package.log" >&2; fail "scripts/package.sh --arch $arch failed"; }
[ "$(basename "$deb")" = "tavrolin_$(dpkg-deb -f "$deb" Version)_$arch.deb" ] || fail "file name $deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for name in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 libpng16-16 libmosquitto1 adduser; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$name" ||
    fail "Depends lacks $name: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for p in tavrolin tavrolin-record tavrolin-tool tavrolin-sim; do
  [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p missing"
  file -L "$root/usr/bin/$p" | grep -q "$machine" || fail "$p is not built for $arch: $(file "$root/usr/bin/$p")"
done
[ -f "$root/usr/share/applications/tavrolin.desktop" ] || fail "no desktop entry"
unit=$root/usr/lib/systemd/system/tavrolin-record@.service
[ -f "$unit" ] || fail "no service unit"
grep -q '^ExecStart=/usr/bin/tavrolin-record /dev/%I ' "$unit" || fail "the unit does not start the recorder"
grep -q '^SupplementaryGroups=dialout' "$unit" || fail "the unit's user is not in dialout"
if command -v systemd-analyze >/dev/null; then
  # Checked with this machine's programs in the unpacked one's place: verify runs ExecStart's
  # file checks only.
  units=$scratch/units
  mkdir "$units"
  sed "s|ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$units/tavrolin-record@.service"
  ln -s tavrolin-record@.service "$units/tavrolin-record@ttyUSB0.service"
  out=$(systemd-analyze verify "$units/tavrolin-record@ttyUSB0.service" 2>&1) || fail "systemd-analyze: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi
if command -v lintian >/dev/null; then
  lintian --no-cfg "$deb" >"$scratch/lintian" 2>&1 || true
  ! grep -E '^[EW]: ' "$scratch/lintian" >&2 || fail "lintian complains"
fi
echo "package test ($arch): $deb: control fields, $(dpkg-deb -c "$deb" | grep -c '^-') files, the unit"
