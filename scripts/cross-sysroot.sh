#!/usr/bin/env bash
# Makes the target's libraries for a cross build: "cross-sysroot.sh arm64|armhf" prints
# the path of a folder holding Debian's packages for that architecture (Qt, libpng,
# libmosquitto, civetweb, GoogleTest, libsndfile, FFTW and what they need), unpacked with
# dpkg -x.
#
# Why a folder and not the packages installed for the foreign architecture beside this
# machine's: a library of both architectures must be of the same version, so installing
# qt6-base-dev:arm64 would upgrade this machine's libc6, systemd, openssl and many more.
# Unpacked apart, none of this machine's own packages is upgraded (only the architecture
# is added to dpkg's list, for apt to know its packages). The packages are the
# ones apt would install (its simulation lists them with their versions); they are
# downloaded once into the cache beside the folder, which is made again only when that
# list changes (a folder of its own per list). Progress goes to standard error, the
# folder's path to standard output.
set -euo pipefail
arch=${1:?usage: cross-sysroot.sh arm64|armhf}
case "$arch" in
  arm64) triplet=aarch64-linux-gnu ;;
  armhf) triplet=arm-linux-gnueabihf ;;
  *) echo "cross-sysroot.sh: no cross build for '$arch' (arm64 or armhf)" >&2; exit 2 ;;
esac
base=${TAVROLIN_CROSS_CACHE:-/var/cache/tavrolin-cross}/$arch

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  $sudo dpkg --add-architecture "$arch"
  $sudo apt-get update -qq
fi

# One run at a time per architecture: test runs of other work trees share the folder.
$sudo mkdir -p "$base"
$sudo chown "$(id -u)" "$base"
exec 9>"$base/.lock"
flock 9

wanted=(qt6-base-dev libgl-dev libpng-dev libmosquitto-dev libcivetweb-dev libgtest-dev libgmock-dev
        libsndfile1-dev libfftw3-dev)
list() {
  apt-get install -s --no-install-recommends "${wanted[@]/%/:$arch}" |
    sed -n "s/^Inst \([^ ]*:$arch\) \(\[[^]]*\] \)\?(\([^ ]*\) .*/\1=\3/p" | sort
}
packages=$(list)
if [ -z "$packages" ] && ! apt-cache show "qt6-base-dev:$arch" >/dev/null 2>&1; then
  $sudo apt-get update -qq
  packages=$(list)
fi
[ -n "$packages" ] || { echo "cross-sysroot.sh: apt lists no $arch packages" >&2; exit 1; }

# A folder per list of packages: work trees whose lists differ (one wants a library more)
# each keep their own, instead of making the one folder anew in turn under the other's
# build. Folders no run has asked for in a week go.
root=$base/root-$(sha256sum <<<"$packages" | cut -c1-16)
find "$base" -maxdepth 1 -name 'root-*' ! -name "$(basename "$root")*" -mtime +7 -exec rm -rf {} +
if [ -f "$root/var/lib/dpkg/arch" ]; then
  touch "$root"
  echo "$root"
  exit 0
fi

echo "cross-sysroot.sh: $(wc -l <<<"$packages") $arch packages into $root" >&2
$sudo mkdir -p "$base/debs"
$sudo chown "$(id -u)" "$base" "$base/debs"
(cd "$base/debs" && for p in $packages; do
  name=${p%%:*} version=${p#*=}
  ls "${name}_${version//:/%3a}_"*.deb >/dev/null 2>&1 || echo "$p"
done | xargs -r apt-get download -q -o APT::Sandbox::User="$(id -un)" >&2)

rm -rf "$root.new"
mkdir -p "$root.new"
for p in $packages; do
  name=${p%%:*} version=${p#*=}
  dpkg -x "$base/debs/${name}_${version//:/%3a}_"*.deb "$root.new"
done
# The target's /lib is its /usr/lib, as on the target since Debian 12.
for d in lib lib64; do
  if [ -d "$root.new/$d" ] && [ ! -L "$root.new/$d" ]; then
    mkdir -p "$root.new/usr/$d"
    cp -a "$root.new/$d/." "$root.new/usr/$d/"
    rm -rf "${root:?}.new/$d"
  fi
  ln -s "usr/$d" "$root.new/$d"
done
# Links to absolute paths are meant inside the target's tree.
find "$root.new" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root.new$target")" "$link"
done
# A package database of the folder's own, for dpkg-shlibdeps (DPKG_ADMINDIR): which package
# holds which of its libraries, and their symbols and shlibs files.
admin=$root.new/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
: >"$admin/available"
echo 1 >"$admin/info/format"  # info files named package:architecture
printf '%s\n' "$(dpkg --print-architecture)" "$arch" >"$admin/arch"
for p in $packages; do
  name=${p%%:*} version=${p#*=}
  deb=$(echo "$base/debs/${name}_${version//:/%3a}_"*.deb)
  info=$name
  [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && info=$name:$arch
  { dpkg-deb -f "$deb" | grep -v '^Status:'; echo "Status: install ok installed"; echo; } >>"$admin/status"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed "s|^\./|$root/|; s|/\$||" |
    sed "s|^$root/lib/|$root/usr/lib/|" >"$admin/info/$info.list"
  mkdir -p "$base/control"
  rm -rf "$base/control/$name"
  dpkg-deb -e "$deb" "$base/control/$name"
  for f in symbols shlibs; do
    [ -f "$base/control/$name/$f" ] && cp "$base/control/$name/$f" "$admin/info/$info.$f"
  done
done
rm -rf "$root"
mv "$root.new" "$root"
echo "$packages" >"$root.packages"
[ -e "$root/usr/lib/$triplet/libQt6Core.so.6" ] || {
  echo "cross-sysroot.sh: $root has no Qt" >&2
  exit 1
}
echo "$root"
