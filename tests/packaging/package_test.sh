#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package.sh, its control fields and
# file list, then unpacked into a scratch root: the desktop entry, the icons, the service
# unit (systemd-analyze verify) and the installed programs. As root on a machine that has
# neither the package nor the user tavrolin, it is also installed for real, the recorder
# runs as the service's user on a stand-in serial device, and everything is removed again.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "package test: FAILED: $*" >&2
  exit 1
}
note() { echo "package test: $*"; }

scratch=$(mktemp -d)
cleanups=("rm -rf '$scratch'")
cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[$i]}" || true; done
}
trap cleanup EXIT

deb=$(scripts/package.sh build-package 2>"$scratch/package.log") ||
  { cat "$scratch/package.log" >&2; fail "scripts/package.sh failed"; }
note "built $deb"
# The recorder with its service and the command-line tool belong in the package once they
# are part of the build.
recorder=false
[ -f tools/recorder/CMakeLists.txt ] && recorder=true
cli=false
[ -f tools/cli/CMakeLists.txt ] && cli=true

# --- control fields
[ "$(dpkg-deb -f "$deb" Package)" = tavrolin ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
for field in Version Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for name in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 adduser; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$name" ||
    fail "Depends lacks $name: $depends"
done

# --- file list: each file at its place, executables executable, nothing outside /usr
dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/list"
expect() {  # <mode pattern> <path>
  grep -qE "^$1 \\.$2\$" "$scratch/list" || fail "not in the package (or wrong mode): $2"
}
programs=(tavrolin tavrolin-sim)
$recorder && programs+=(tavrolin-record)
$cli && programs+=(tavrolin-tool)
for p in "${programs[@]}"; do expect '-rwxr-xr-x' "/usr/bin/$p"; done
expect '-rw-r--r--' /usr/share/applications/tavrolin.desktop
expect '-rw-r--r--' /usr/share/icons/hicolor/scalable/apps/tavrolin.svg
for size in 48 128 256; do
  expect '-rw-r--r--' "/usr/share/icons/hicolor/${size}x$size/apps/tavrolin.png"
done
for p in "${programs[@]}"; do expect '-rw-r--r--' "/usr/share/man/man1/$p.1.gz"; done
expect '-rw-r--r--' /usr/share/doc/tavrolin/copyright
expect '-rw-r--r--' /usr/share/doc/tavrolin/changelog.gz
unit=/usr/lib/systemd/system/tavrolin-record@.service
defaults=/etc/default/tavrolin-record
if $recorder; then
  expect '-rw-r--r--' "$unit"
  expect '-rw-r--r--' "$defaults"
fi
! grep -vE ' \./(usr/|etc/default/tavrolin-record$|etc/$|etc/default/$)' "$scratch/list" |
  grep -v ' \./$' || fail "files outside /usr and the service's options"
! grep -q '/usr/local' "$scratch/list" || fail "files under /usr/local"
# cmake --install puts the same files at the same places.
DESTDIR=$scratch/destdir cmake --install build-package >/dev/null
diff <(cd "$scratch/destdir" && find . -type f | sort) <(awk '/^-/ {print $2}' "$scratch/list" | sort) >&2 ||
  fail "cmake --install and the package differ"
note "control fields and $(grep -c '^-' "$scratch/list") files in place, as cmake --install puts them"

# --- unpacked into a scratch root
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst prerm postrm; do
  sh -n "$scratch/control/$script" || fail "$script does not parse"
done
if $recorder; then
  # The service's options are the user's: an upgrade keeps the file as they changed it.
  [ "$(cat "$scratch/control/conffiles")" = "$defaults" ] || fail "conffiles: $(cat "$scratch/control/conffiles")"
  (. "$root$defaults" && [ -n "${OPTIONS+set}" ]) || fail "$defaults sets no OPTIONS"
  for line in "EnvironmentFile=-$defaults" "EnvironmentFile=-$defaults@%i"; do
    grep -qxF "$line" "$root$unit" || fail "the unit lacks $line"
  done
  grep -q '^ExecStart=.* \$OPTIONS \$INSTANCE_OPTIONS$' "$root$unit" ||
    fail "the unit's command line takes no OPTIONS"
fi
entry=$root/usr/share/applications/tavrolin.desktop
desktop-file-validate "$entry" || fail "desktop entry"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "desktop entry runs $exec_name, which is not installed"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
  fail "desktop entry's icon $icon_name is not installed"
for size in 48 128 256; do
  file "$root/usr/share/icons/hicolor/${size}x$size/apps/tavrolin.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}x$size icon is not that size"
done
for p in "${programs[@]}"; do
  ! ldd "$root/usr/bin/$p" | grep 'not found' || fail "$p misses a library"
done
"$root/usr/bin/tavrolin-sim" --help | grep -q '^Usage: tavrolin-sim' || fail "tavrolin-sim --help"
if $recorder; then
  "$root/usr/bin/tavrolin-record" --help | grep -q '^Usage: tavrolin-record' ||
    fail "tavrolin-record --help"
fi
if $cli; then
  "$root/usr/bin/tavrolin-tool" --help | grep -q '^Usage: tavrolin-tool' || fail "tavrolin-tool --help"
fi
version=$(dpkg-deb -f "$deb" Version)
for p in "${programs[@]}"; do
  [ "$("$root/usr/bin/$p" --version)" = "$p (Tavrolin) $version" ] || fail "$p --version is not $version"
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz")
  grep -qF "$p \\- " <<<"$page" || fail "the manual page of $p does not name it"
done
zcat "$root/usr/share/doc/tavrolin/changelog.gz" | head -1 | grep -qF "tavrolin ($version)" ||
  fail "the changelog's last entry is not $version"
note "desktop entry, icons, programs, their versions and manual pages of the unpacked package work"

# --- Debian's own check: no error and no warning, and the hardening it looks for
if command -v lintian >/dev/null; then
  lintian --no-cfg --display-info "$deb" >"$scratch/lintian" 2>&1 || true
  ! grep -E '^[EW]: |^I: [^ ]+ hardening-' "$scratch/lintian" >&2 || fail "lintian: $(grep -cE '^[EW]: |^I: [^ ]+ hardening-' "$scratch/lintian") complaints"
  note "lintian: no error, no warning, hardened ($(grep -c '^I: ' "$scratch/lintian") informational tags)"
else
  fail "lintian is not installed (scripts/deps.sh package installs it)"
fi

# --- the service unit, checked against the unpacked programs
if ! $recorder; then
  note "SKIPPED the service unit: this build has no tavrolin-record"
elif ! command -v systemd-analyze >/dev/null; then
  note "SKIPPED systemd-analyze verify: systemd-analyze is not installed"
else
  units=$scratch/units
  mkdir "$units"
  # The unit names the installed paths; here they point into the scratch root.
  sed "s|ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root$unit" >"$units/tavrolin-record@.service"
  grep -q "^ExecStart=$root/usr/bin/tavrolin-record /dev/%I " "$units/tavrolin-record@.service" ||
    fail "the unit does not start /usr/bin/tavrolin-record on /dev/%I"
  for instance in ttyUSB0 'serial-by\x2did-usb\x2dMeter_1234\x2dif00'; do
    ln -s tavrolin-record@.service "$units/tavrolin-record@$instance.service"
    out=$(systemd-analyze verify "$units/tavrolin-record@$instance.service" 2>&1) ||
      fail "systemd-analyze verify: $out"
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
  done
  note "systemd-analyze verify: the unit is clean"
fi

# --- a real install, run as the service's user, and a removal that leaves nothing behind
# One such run at a time on a machine (test runs of other work trees may overlap); dpkg is
# tried again while another package manager holds its lock.
dpkg_waiting() {
  for _ in $(seq 60); do
    dpkg "$@" >"$scratch/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$scratch/dpkg.log" || break
    sleep 2
  done
  cat "$scratch/dpkg.log" >&2
  return 1
}
if [ "$(id -u)" -eq 0 ]; then
  exec 9>/run/lock/tavrolin-package-test.lock
  flock 9
fi
if [ "$(id -u)" -ne 0 ]; then
  note "SKIPPED the real install: not root"
  exit 0
elif status=$(dpkg-query -W -f='${db:Status-Status}' tavrolin 2>/dev/null) &&
  [ "$status" != not-installed ]; then
  note "SKIPPED the real install: tavrolin is on this machine ($status)"
  exit 0
elif getent passwd tavrolin >/dev/null || getent group tavrolin >/dev/null; then
  note "SKIPPED the real install: the user or group tavrolin exists on this machine"
  exit 0
fi
cleanups+=("dpkg_waiting --purge tavrolin; userdel tavrolin 2>/dev/null; groupdel tavrolin 2>/dev/null")
dpkg_waiting -i "$deb" || fail "dpkg -i"
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd tavrolin) || fail "postinst made no user tavrolin"
[ "$uid" -lt 1000 ] || fail "tavrolin is not a system user (uid $uid)"
[ "$home" = /var/lib/tavrolin ] || fail "tavrolin's home is $home"
[[ "$shell" == */nologin || "$shell" == /bin/false ]] || fail "tavrolin can log in ($shell)"
getent group tavrolin >/dev/null || fail "postinst made no group tavrolin"
for p in "${programs[@]}"; do [ -x "/usr/bin/$p" ] || fail "/usr/bin/$p not installed"; done
note "installed: system user tavrolin (uid $uid), programs in /usr/bin"

if $recorder; then
  # The service's identity (user tavrolin, supplementary group dialout) on a stand-in for
  # /dev/ttyUSB0: a simulator's terminal owned by root:dialout, mode 0660.
  logs=$scratch/state
  chmod 711 "$scratch"
  install -d -o tavrolin -g tavrolin "$logs"
  coproc sim { exec /usr/bin/tavrolin-sim --rate 20 --seed 3; }
  cleanups+=("kill $sim_PID 2>/dev/null")
  read -r -t 10 pty <&"${sim[0]}" || fail "tavrolin-sim printed no terminal"
  chgrp dialout "$pty" && chmod 660 "$pty"
  setpriv --reuid=tavrolin --regid=tavrolin --groups=dialout --no-new-privs -- \
    /usr/bin/tavrolin-record "$pty" --dir "$logs" 2>"$scratch/record.err" &
  rec=$!
  cleanups+=("kill $rec 2>/dev/null")
  for _ in $(seq 300); do  # 30 s: a busy machine is slow to start both
    [ "$(cat "$logs"/NetzLog_*.txt 2>/dev/null | grep -cE '^[0-9]{5}'$'\r''?$')" -ge 20 ] && break
    sleep 0.1
  done
  kill -TERM "$rec"
  wait "$rec" || { cat "$scratch/record.err" >&2; fail "tavrolin-record did not exit cleanly on SIGTERM"; }
  values=$(cat "$logs"/NetzLog_*.txt 2>/dev/null | grep -cE '^[0-9]{5}'$'\r''?$' || true)
  [ "$values" -ge 20 ] || { cat "$scratch/record.err" >&2; fail "the recorder logged $values values"; }
  [ "$(stat -c %U "$logs"/NetzLog_*.txt | sort -u)" = tavrolin ] || fail "the log is not tavrolin's"
  note "tavrolin-record as user tavrolin with group dialout logged $values values, stopped on SIGTERM"
fi

dpkg_waiting -r tavrolin || fail "dpkg -r"
for p in "${programs[@]}"; do [ ! -e "/usr/bin/$p" ] || fail "/usr/bin/$p left after dpkg -r"; done
dpkg_waiting --purge tavrolin || fail "dpkg --purge"
note "removed again"
