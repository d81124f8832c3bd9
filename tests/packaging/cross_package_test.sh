#!/usr/bin/env bash
# The packages for a Raspberry Pi: "cross_package_test.sh arm64|armhf" builds them with
# scripts/package.sh --arch and checks their control fields (the architecture, Depends
# worked out for the target's libraries, no display's packages for the headless two), what
# apt would install with the headless two on a clean system of that architecture, their
# files (the programs built for the target, each in its package, the desktop entry, the
# service unit), the unit as unpacked, and lintian's word on each.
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
note() { echo "package test ($arch): $*"; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. tests/packaging/common.sh

mapfile -t debs < <(scripts/package.sh --arch "$arch" 2>"$scratch/package.log") ||
  { tail -40 "$scratch/package.log" >&2; fail "scripts/package.sh --arch $arch failed"; }
[ ${#debs[@]} -eq 3 ] || { tail -40 "$scratch/package.log" >&2; fail "scripts/package.sh printed ${#debs[@]} packages"; }
record=${debs[0]} tools=${debs[1]} window=${debs[2]}
check_control_fields "$record" "$tools" "$window" "$arch"
check_headless_install "$arch" "$record" "$tools" "$window"

root=$scratch/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$scratch/$(dpkg-deb -f "$deb" Package)"
  dpkg-deb -x "$deb" "$root"
done
for p in tavrolin-record:tavrolin-record tavrolin-record:tavrolin-sim tavrolin-tools:tavrolin-tool tavrolin:tavrolin; do
  package=${p%%:*} program=${p#*:}
  [ -x "$scratch/$package/usr/bin/$program" ] || fail "$package has no /usr/bin/$program"
  file -L "$root/usr/bin/$program" | grep -q "$machine" ||
    fail "$program is not built for $arch: $(file "$root/usr/bin/$program")"
done
[ -f "$scratch/tavrolin/usr/share/applications/tavrolin.desktop" ] || fail "no desktop entry in tavrolin"
unit=$scratch/tavrolin-record/usr/lib/systemd/system/tavrolin-record@.service
[ -f "$unit" ] || fail "no service unit in tavrolin-record"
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
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh package installs it)"
lintian --no-cfg "${debs[@]}" >"$scratch/lintian" 2>&1 || true
! grep -E '^[EW]: ' "$scratch/lintian" >&2 || fail "lintian complains"
files=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | grep -c '^-')
note "$(printf '%s ' "${debs[@]##*/}"): control fields, $files files, the unit, lintian"
