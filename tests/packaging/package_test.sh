#!/usr/bin/env bash
# The Debian packages as a user gets them: tavrolin-record, tavrolin-tools and tavrolin,
# built by scripts/package.sh (twice at once in one folder), their control fields and file
# lists, what apt would install with the headless two on a clean system, then unpacked into
# a scratch root: the desktop entry, the icons, the service unit (systemd-analyze verify),
# the installed programs, lintian. As root: the recorder's maintainer scripts as under
# systemd, the headless packages installed by apt into a clean Debian 12 (debootstrap) and
# recording there; and on a machine that has neither the packages nor the user tavrolin,
# they are installed for real, the recorder runs as the service's user on a stand-in serial
# device, an install of the one package of 0.1.0 (built from its commit) is upgraded to the
# three and replaced by the headless two, keeping the service's settings and the logs, and
# everything is removed again.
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

. tests/packaging/common.sh
# Two runs in one folder at once: the second waits for the first and stages its packages
# afresh (the file lists below show nothing of the other run's staging).
scripts/package.sh build-package >"$scratch/second.out" 2>"$scratch/second.log" &
second=$!
cleanups+=("kill $second 2>/dev/null; wait $second 2>/dev/null")
mapfile -t debs < <(scripts/package.sh build-package 2>"$scratch/package.log") ||
  { cat "$scratch/package.log" >&2; fail "scripts/package.sh failed"; }
[ ${#debs[@]} -eq 3 ] || { cat "$scratch/package.log" >&2; fail "scripts/package.sh printed ${#debs[@]} packages"; }
wait "$second" || { cat "$scratch/second.log" >&2; fail "a second scripts/package.sh at once failed"; }
[ "$(cat "$scratch/second.out")" = "$(printf '%s\n' "${debs[@]}")" ] || fail "the second run made $(cat "$scratch/second.out")"
record=${debs[0]} tools=${debs[1]} window=${debs[2]}
note "built ${debs[*]}"
arch=$(dpkg --print-architecture)
programs=(tavrolin tavrolin-sim tavrolin-record tavrolin-tool)

# --- control fields
check_control_fields "$record" "$tools" "$window" "$arch"
note "control fields: the headless packages depend on no display, the window on both"

# --- file lists: each file in its package, executables executable, nothing outside /usr
# but the service's options, no file in two packages
unit=/usr/lib/systemd/system/tavrolin-record@.service
defaults=/etc/default/tavrolin-record
man=/usr/share/man/man1
icons=/usr/share/icons/hicolor
expected() {  # <package>: "mode path" of each of its files
  local p=$1 f
  case $p in
    tavrolin-record)
      printf -- '-rwxr-xr-x ./usr/bin/%s\n' tavrolin-record tavrolin-sim
      printf -- '-rw-r--r-- .%s\n' "$defaults" "$unit" "$man/tavrolin-record.1.gz" "$man/tavrolin-sim.1.gz" \
        /usr/share/doc/tavrolin-record/README.md ;;
    tavrolin-tools)
      printf -- '-rwxr-xr-x ./usr/bin/tavrolin-tool\n'
      printf -- '-rw-r--r-- .%s\n' "$man/tavrolin-tool.1.gz" ;;
    tavrolin)
      printf -- '-rwxr-xr-x ./usr/bin/tavrolin\n'
      printf -- '-rw-r--r-- .%s\n' /usr/share/applications/tavrolin.desktop "$icons/scalable/apps/tavrolin.svg" \
        "$icons/48x48/apps/tavrolin.png" "$icons/128x128/apps/tavrolin.png" \
        "$icons/256x256/apps/tavrolin.png" "$man/tavrolin.1.gz" ;;
  esac
  for f in copyright changelog.gz; do printf -- '-rw-r--r-- ./usr/share/doc/%s/%s\n' "$p" "$f"; done
}
: >"$scratch/all"
for deb in "${debs[@]}"; do
  p=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$scratch/list"
  diff <(expected "$p" | sort) <(grep '^-' "$scratch/list" | sort) >&2 || fail "$p holds other files than these"
  ! grep -vE ' \./(usr/.*|etc/|etc/default/|etc/default/tavrolin-record|)$' "$scratch/list" >&2 ||
    fail "$p: files outside /usr and the service's options"
  ! grep -vE '^(-|d)' "$scratch/list" >&2 || fail "$p: links or other special files"
  awk '/^-/ {print $2}' "$scratch/list" >>"$scratch/all"
done
# cmake --install puts the same files at the same places.
DESTDIR=$scratch/destdir cmake --install build-package >/dev/null
diff <(cd "$scratch/destdir" && find . -type f | sort) <(sort "$scratch/all") >&2 ||
  fail "cmake --install and the packages differ"
note "$(wc -l <"$scratch/all") files, each in its package, as cmake --install puts them"

check_headless_install "$arch" "$record" "$tools" "$window"

# --- unpacked into a scratch root
root=$scratch/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
# The user, the service and its options are the recorder's; the other two have no scripts.
dpkg-deb -e "$record" "$scratch/control"
for script in postinst prerm postrm; do
  sh -n "$scratch/control/$script" || fail "$script does not parse"
done
for deb in "$tools" "$window"; do
  dpkg-deb -e "$deb" "$scratch/control-other"
  [ "$(ls "$scratch/control-other")" = "$(printf 'control\nmd5sums')" ] ||
    fail "$(dpkg-deb -f "$deb" Package) has control files $(ls "$scratch/control-other" | tr '\n' ' ')"
  rm -r "$scratch/control-other"
done
# The service's options are the user's: an upgrade keeps the file as they changed it.
[ "$(cat "$scratch/control/conffiles")" = "$defaults" ] || fail "conffiles: $(cat "$scratch/control/conffiles")"
(. "$root$defaults" && [ -n "${OPTIONS+set}" ]) || fail "$defaults sets no OPTIONS"
for line in "EnvironmentFile=-$defaults" "EnvironmentFile=-$defaults@%i" \
  After=time-sync.target Wants=time-sync.target \
  "Documentation=file:/usr/share/doc/tavrolin-record/README.md"; do
  grep -qxF "$line" "$root$unit" || fail "the unit lacks $line"
done
grep -q '^ExecStart=.* \$OPTIONS \$INSTANCE_OPTIONS$' "$root$unit" ||
  fail "the unit's command line takes no OPTIONS"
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
for p in tavrolin-sim tavrolin-record tavrolin-tool; do
  "$root/usr/bin/$p" --help | grep -q "^Usage: $p" || fail "$p --help"
done
# Only the window links Qt or X.
for p in tavrolin-sim tavrolin-record tavrolin-tool; do
  ! ldd "$root/usr/bin/$p" | grep -E 'libQt|libX|libxcb|libGL' >&2 || fail "$p links a display's library"
done
version=$(dpkg-deb -f "$window" Version)
for p in "${programs[@]}"; do
  [ "$("$root/usr/bin/$p" --version)" = "$p (Tavrolin) $version" ] || fail "$p --version is not $version"
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz")
  grep -qF "$p \\- " <<<"$page" || fail "the manual page of $p does not name it"
done
for p in tavrolin tavrolin-record tavrolin-tools; do
  zcat "$root/usr/share/doc/$p/changelog.gz" | head -1 | grep -qF "tavrolin ($version)" ||
    fail "$p's changelog's last entry is not $version"
done
note "desktop entry, icons, programs, their versions and manual pages of the unpacked package work"

# --- Debian's own check: no error and no warning, and the hardening it looks for
if command -v lintian >/dev/null; then
  lintian --no-cfg --display-info "${debs[@]}" >"$scratch/lintian" 2>&1 || true
  ! grep -E '^[EW]: |^I: [^ ]+ hardening-' "$scratch/lintian" >&2 || fail "lintian: $(grep -cE '^[EW]: |^I: [^ ]+ hardening-' "$scratch/lintian") complaints"
  note "lintian: no error, no warning, hardened ($(grep -c '^I: ' "$scratch/lintian") informational tags)"
else
  fail "lintian is not installed (scripts/deps.sh package installs it)"
fi

# --- the recorder's maintainer scripts as on a machine that runs systemd: in a mount
# namespace of their own, with /run/systemd/system present, /etc/systemd/system a scratch
# folder, and systemctl, deb-systemd-invoke, deb-systemd-helper, adduser and getent
# standing in, each writing down how it was called.
maintscripts() {  # <script> <arguments...>: the calls the script made, one a line
  local stubs=$scratch/stubs etc=$scratch/etc-systemd name
  mkdir -p "$stubs"
  for name in systemctl deb-systemd-invoke deb-systemd-helper adduser; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$name" "$scratch/calls" >"$stubs/$name"
  done
  printf '#!/bin/sh\nexit 2\n' >"$stubs/getent"  # no user tavrolin yet
  chmod +x "$stubs"/*
  : >"$scratch/calls"
  unshare -m --propagation private sh -c 'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system &&
    mount --bind "$1" /etc/systemd/system && shift && PATH="$0:$PATH" "$@"' \
    "$stubs" "$etc" sh "$scratch/control/$1" "${@:2}" >&2 || fail "$1 ${*:2} failed"
  cat "$scratch/calls"
}
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  etc=$scratch/etc-systemd
  mkdir -p "$etc/multi-user.target.wants"
  by_id='tavrolin-record@serial-by\x2did-usb\x2dMeter_1234\x2dif00.service'
  for instance in tavrolin-record@ttyUSB0.service "$by_id"; do
    ln -s "$unit" "$etc/multi-user.target.wants/$instance"
  done
  started="deb-systemd-invoke start $by_id|deb-systemd-invoke start tavrolin-record@ttyUSB0.service"
  for case in \
    "postinst configure|adduser|systemctl --system daemon-reload|deb-systemd-invoke try-restart tavrolin-record@*.service|$started" \
    "postinst configure 0.1.0|adduser|systemctl --system daemon-reload|deb-systemd-invoke try-restart tavrolin-record@*.service|$started" \
    "prerm upgrade 0.2.0|" \
    "prerm remove|deb-systemd-invoke stop tavrolin-record@*.service" \
    "postrm remove|systemctl --system daemon-reload"; do
    IFS='|' read -r -a want <<<"$case"
    got=$(maintscripts ${want[0]} | sed 's/^adduser .*/adduser/' | sort)
    [ "$got" = "$(printf '%s\n' "${want[@]:1}" | grep -v '^$' | sort)" ] ||
      fail "${want[0]} calls: $got"
  done
  [ -L "$etc/multi-user.target.wants/tavrolin-record@ttyUSB0.service" ] || fail "postrm remove disabled a recorder"
  got=$(maintscripts postrm purge | sort)
  [ "$got" = "$(printf '%s\n' "deb-systemd-helper purge $by_id" "deb-systemd-helper purge tavrolin-record@ttyUSB0.service" "systemctl --system daemon-reload" | sort)" ] ||
    fail "postrm purge calls: $got"
  [ -z "$(ls "$etc/multi-user.target.wants")" ] || fail "postrm purge left $(ls "$etc/multi-user.target.wants")"
  note "maintainer scripts under systemd: every enabled recorder started, running ones restarted, stopped on removal, forgotten on purge"
else
  note "SKIPPED the maintainer scripts under systemd: not root, or no mount namespace"
fi

# --- the service unit, checked against the unpacked programs
if ! command -v systemd-analyze >/dev/null; then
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

# --- the headless packages in a clean Debian 12 (debootstrap's minimal system, made once
# into the cache and copied for each run): apt installs them with what they need and no
# display's package, and the recorder records from the simulator there.
clean_system() {  # the path of the cached system
  local cache=${TAVROLIN_CROSS_CACHE:-/var/cache/tavrolin-cross}/debootstrap-$arch
  mkdir -p "${cache%/*}"
  exec 8>"$cache.lock"
  flock 8
  if [ ! -f "$cache/.complete" ]; then
    rm -rf "$cache"
    debootstrap --variant=minbase bookworm "$cache" http://deb.debian.org/debian \
      >"$scratch/debootstrap.log" 2>&1 || { tail -20 "$scratch/debootstrap.log" >&2; return 1; }
    touch "$cache/.complete"
  fi
  exec 8>&-
  echo "$cache"
}
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null || ! unshare -m true 2>/dev/null; then
  note "SKIPPED the clean Debian 12: not root, no debootstrap or no mount namespace"
elif ! template=$(clean_system); then
  fail "debootstrap could not make a Debian 12 system"
else
  clean=$scratch/clean
  cp -a "$template" "$clean"
  cp /etc/resolv.conf "$clean/etc/resolv.conf"
  cp "$record" "$tools" "$clean/tmp/"
  before=$(chroot "$clean" dpkg-query -W -f='${Package}\n' | sort)
  chroot "$clean" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/${record##*/}" "/tmp/${tools##*/}" >"$scratch/clean-apt.log" 2>&1 ||
    { tail -30 "$scratch/clean-apt.log" >&2; fail "apt-get install in a clean Debian 12"; }
  added=$(comm -13 <(echo "$before") <(chroot "$clean" dpkg-query -W -f='${Package}\n' | sort))
  ! grep -E "$display_packages" <<<"$added" >&2 || fail "the clean Debian 12 got a display's packages"
  chroot "$clean" getent passwd tavrolin >/dev/null || fail "no user tavrolin in the clean Debian 12"
  # Recording there: the simulator's terminal through the machine's /dev, 20 values, SIGTERM.
  cat >"$clean/tmp/record.sh" <<'SH'
set -e
tavrolin-sim --rate 20 --seed 3 >/tmp/sim.out 2>/tmp/sim.err &
sim=$!
i=0
until [ -s /tmp/sim.out ]; do i=$((i + 1)); [ $i -lt 300 ] || exit 11; sleep 0.1; done
mkdir /tmp/logs
tavrolin-record "$(head -1 /tmp/sim.out)" --dir /tmp/logs 2>/tmp/record.err &
rec=$!
i=0
until [ "$(cat /tmp/logs/NetzLog_*.txt 2>/dev/null | grep -cE '^[0-9]{5}')" -ge 20 ]; do
  i=$((i + 1)); [ $i -lt 300 ] || exit 12; sleep 0.1
done
kill -TERM $rec
wait $rec
kill $sim
tavrolin-tool stats /tmp/logs/NetzLog_*.txt >/tmp/stats.out
SH
  unshare -m --propagation private sh -c 'mount --rbind /dev "$0/dev" && mount -t proc proc "$0/proc" && chroot "$0" sh /tmp/record.sh' \
    "$clean" || { status=$?; cat "$clean"/tmp/*.err >&2; fail "recording in the clean Debian 12 (status $status)"; }
  [ -s "$clean/tmp/stats.out" ] || fail "tavrolin-tool stats wrote nothing in the clean Debian 12"
  note "a clean Debian 12 got the headless packages and $(($(wc -l <<<"$added") - 2)) more, none of a display; the recorder logged $(cat "$clean"/tmp/logs/NetzLog_*.txt | grep -cE '^[0-9]{5}') values there"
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
if [ "$(id -u)" -ne 0 ]; then
  note "SKIPPED the real install: not root"
  exit 0
fi
# The package of 0.1.0, the last that held every program, built once from its commit.
old_commit=cb24abf7c5671eded87f901ad1debc35cf81040b
old_dir=$PWD/build-package-0.1.0
old=$old_dir/tavrolin_0.1.0_$arch.deb
if [ ! -f "$old" ] && git cat-file -e "$old_commit^{commit}" 2>/dev/null; then
  rm -rf "$old_dir"
  mkdir -p "$old_dir/src"
  git archive "$old_commit" | tar -x -C "$old_dir/src"
  built=$("$old_dir/src/scripts/package.sh" "$old_dir/build" 2>"$scratch/old.log") ||
    { cat "$scratch/old.log" >&2; fail "the package of 0.1.0 does not build"; }
  cp "$built" "$old"
fi

exec 9>/run/lock/tavrolin-package-test.lock
flock 9
installed() {  # <package>: it is on this machine, in whatever state
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) && [ "$status" != not-installed ]
}
for p in tavrolin tavrolin-record tavrolin-tools; do
  if installed "$p"; then
    note "SKIPPED the real install: $p is on this machine"
    exit 0
  fi
done
wants=/etc/systemd/system/multi-user.target.wants
if getent passwd tavrolin >/dev/null || getent group tavrolin >/dev/null; then
  note "SKIPPED the real install: the user or group tavrolin exists on this machine"
  exit 0
elif [ -e /var/lib/tavrolin ] || compgen -G "$wants/tavrolin-record@*" >/dev/null; then
  note "SKIPPED the real install: /var/lib/tavrolin or an enabled recorder is on this machine"
  exit 0
fi
forget_all() {  # everything the installs made, as on a machine that never had Tavrolin
  dpkg_waiting --purge tavrolin tavrolin-record tavrolin-tools || true
  userdel tavrolin 2>/dev/null || true
  groupdel tavrolin 2>/dev/null || true
  rm -rf /var/lib/tavrolin "$wants"/tavrolin-record@*
}
cleanups+=("forget_all")
dpkg_waiting -i "${debs[@]}" || fail "dpkg -i"
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd tavrolin) || fail "postinst made no user tavrolin"
[ "$uid" -lt 1000 ] || fail "tavrolin is not a system user (uid $uid)"
[ "$home" = /var/lib/tavrolin ] || fail "tavrolin's home is $home"
[[ "$shell" == */nologin || "$shell" == /bin/false ]] || fail "tavrolin can log in ($shell)"
getent group tavrolin >/dev/null || fail "postinst made no group tavrolin"
for p in "${programs[@]}"; do [ -x "/usr/bin/$p" ] || fail "/usr/bin/$p not installed"; done
note "installed: system user tavrolin (uid $uid), programs in /usr/bin"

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

# The window goes alone, leaving the headless packages.
dpkg_waiting -r tavrolin || fail "dpkg -r tavrolin"
[ -x /usr/bin/tavrolin-record ] && [ -x /usr/bin/tavrolin-tool ] && [ ! -e /usr/bin/tavrolin ] ||
  fail "dpkg -r tavrolin removed other files"
dpkg_waiting -r tavrolin-record tavrolin-tools || fail "dpkg -r tavrolin-record tavrolin-tools"
for p in "${programs[@]}"; do [ ! -e "/usr/bin/$p" ] || fail "/usr/bin/$p left after dpkg -r"; done
dpkg_waiting --purge tavrolin tavrolin-record tavrolin-tools || fail "dpkg --purge"
[ ! -e "$defaults" ] || fail "$defaults left after a purge"
note "removed again"

# --- from 0.1.0: an upgrade to the three packages, and the headless two in its place
if [ ! -f "$old" ]; then
  note "SKIPPED the upgrade from 0.1.0: its commit is not in this clone"
  exit 0
fi
forget_all
edited='OPTIONS="--mqtt broker.lan --mqtt-user meter"'
kept_log=/var/lib/tavrolin/ttyUSB0/NetzLog_20270104_120000.txt
enabled=$wants/tavrolin-record@ttyUSB0.service
as_in_0_1_0() {  # an install of 0.1.0 with a changed setting, a log and an enabled recorder
  forget_all
  dpkg_waiting -i "$old" || fail "dpkg -i tavrolin 0.1.0"
  sed -i "s|^OPTIONS=.*|$edited|" "$defaults"
  install -d -o tavrolin -g tavrolin "${kept_log%/*}"
  printf '04.01.2027 12:00:00\r\n20000\r\n19998\r\n' >"$kept_log"
  cp "$kept_log" "$scratch/kept_log"
  mkdir -p "$wants"
  ln -s "$unit" "$enabled"  # as systemctl enable makes it
  old_uid=$(id -u tavrolin)
}
check_kept() {  # <how it came> [enabled|]
  installed tavrolin-record || fail "$1: tavrolin-record is not installed"
  [ "$(dpkg-query -W -f='${db:Status-Status}' tavrolin-record)" = installed ] || fail "$1: tavrolin-record not configured"
  grep -qxF "$edited" "$defaults" || fail "$1: the changed setting is lost: $(grep '^OPTIONS' "$defaults")"
  ! compgen -G "$defaults.dpkg-*" >&2 || fail "$1: dpkg left copies of $defaults"
  # The options file is the recorder's conffile now, as shipped: the next upgrade sees the
  # change and keeps it.
  dpkg-query -W -f='${Conffiles}\n' tavrolin-record | grep -qxE " $defaults [0-9a-f]{32}" ||
    fail "$1: $defaults is not tavrolin-record's conffile: $(dpkg-query -W -f='${Conffiles}' tavrolin-record)"
  [ "$(dpkg-query -W -f='${Conffiles}\n' tavrolin-record | awk '{print $2}')" = "$(md5sum <"$root$defaults" | cut -d' ' -f1)" ] ||
    fail "$1: dpkg takes the changed $defaults for the shipped one"
  [ "$(dpkg -S "$defaults" | cut -d: -f1)" = tavrolin-record ] || fail "$1: $(dpkg -S "$defaults")"
  cmp -s "$kept_log" "$scratch/kept_log" || fail "$1: the log is lost or changed"
  if [ "${2-enabled}" = enabled ]; then
    [ "$(readlink "$enabled")" = "$unit" ] && [ -f "$enabled" ] || fail "$1: the recorder is no longer enabled"
  fi
  [ "$(id -u tavrolin)" = "$old_uid" ] || fail "$1: the user tavrolin changed"
  [ -x /usr/bin/tavrolin-record ] && [ -x /usr/bin/tavrolin-tool ] || fail "$1: programs missing"
}

# dpkg with the window first: the options file is left behind by the new tavrolin for a
# moment before tavrolin-record takes it over.
as_in_0_1_0
dpkg_waiting -i "$window" "$record" "$tools" || fail "dpkg -i over 0.1.0"
check_kept "upgraded with dpkg"
dpkg_waiting --purge tavrolin || fail "dpkg --purge tavrolin after the upgrade"
check_kept "the window purged after the upgrade"
note "0.1.0 upgraded to the three packages: the setting, the log, the enabled recorder and the user kept, also once the window is purged"

# apt with the headless packages alone removes the 0.1.0 package (Breaks) and nothing else.
as_in_0_1_0
apt=(apt-get -q -y --no-install-recommends -o DPkg::Lock::Timeout=600 install "$record" "$tools")
changes=$(DEBIAN_FRONTEND=noninteractive "${apt[@]}" -s | grep -E '^(Inst|Remv|Conf|Purg) ' | awk '{print $1, $2}' | sort -u)
[ "$changes" = "$(printf 'Conf tavrolin-record\nConf tavrolin-tools\nInst tavrolin-record\nInst tavrolin-tools\nRemv tavrolin')" ] ||
  fail "apt would change more than the 0.1.0 package: $changes"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get install of the headless packages over 0.1.0"; }
[ "$(dpkg-query -W -f='${db:Status-Status}' tavrolin)" = config-files ] || fail "apt did not remove the 0.1.0 package"
check_kept "the headless packages in place of 0.1.0"
# What is left of 0.1.0 keeps its own purge script, which disables every recorder (the
# README says so); the setting and the logs stay.
dpkg_waiting --purge tavrolin || fail "dpkg --purge tavrolin after apt"
check_kept "the 0.1.0 package purged after apt" ""
note "0.1.0 replaced by the headless packages with apt: the setting, the log, the enabled recorder and the user kept"
