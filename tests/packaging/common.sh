# What the package tests of every architecture check alike (sourced by package_test.sh and
# cross_package_test.sh, which define fail and note): the three packages' control fields and
# what a machine without a screen gets when it installs the headless two.

# Names of the packages of a display: Qt, X, GTK, OpenGL, Wayland.
display_packages='^(libqt|qt6-|qt5-|libx11|libxcb|libxkb|x11-|xserver|libgtk|libgdk|libgl1|libglx|libegl|libopengl|libwayland)'

depends_names() {  # <deb>: one package name a line of its Depends
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep -v '^$'
}

# <record deb> <tools deb> <window deb> <architecture>
check_control_fields() {
  local record=$1 tools=$2 window=$3 arch=$4 deb version bound field name
  version=$(dpkg-deb -f "$window" Version)
  for deb in "$record" "$tools" "$window"; do
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture $(dpkg-deb -f "$deb" Architecture)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: not version $version"
    [ "$(basename "$deb")" = "$(dpkg-deb -f "$deb" Package)_${version}_$arch.deb" ] || fail "file name $deb"
    for field in Maintainer Section Description; do
      [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb: no $field"
    done
  done
  [ "$(dpkg-deb -f "$record" Package)" = tavrolin-record ] || fail "the recorder's package name"
  [ "$(dpkg-deb -f "$tools" Package)" = tavrolin-tools ] || fail "the tool's package name"
  [ "$(dpkg-deb -f "$window" Package)" = tavrolin ] || fail "the window's package name"

  # Each package's libraries (dpkg-shlibdeps); Qt, X and the like only for the window.
  for name in adduser libc6 libstdc++6 libpng16-16 libmosquitto1 libcivetweb1; do
    depends_names "$record" | grep -qxF "$name" || fail "tavrolin-record's Depends lacks $name"
  done
  for name in libc6 libstdc++6 libpng16-16; do
    depends_names "$tools" | grep -qxF "$name" || fail "tavrolin-tools' Depends lacks $name"
  done
  for deb in "$record" "$tools"; do
    ! depends_names "$deb" | grep -E "$display_packages" >&2 ||
      fail "$(dpkg-deb -f "$deb" Package) depends on a display's packages"
  done
  for name in libqt6widgets6 libqt6gui6 libqt6core6; do
    depends_names "$window" | grep -qxF "$name" || fail "tavrolin's Depends lacks $name"
  done
  for name in tavrolin-record tavrolin-tools; do
    dpkg-deb -f "$window" Depends | tr ',' '\n' | grep -qxE " ?$name \(= $version\)" ||
      fail "tavrolin does not depend on $name (= $version): $(dpkg-deb -f "$window" Depends)"
  done

  # The headless packages take files over from the one package of 0.1.0 and break it:
  # "tavrolin (<< B)" with 0.1.0 < B <= this version, in both fields.
  for deb in "$record" "$tools"; do
    for field in Breaks Replaces; do
      bound=$(dpkg-deb -f "$deb" "$field" | sed -n 's/^tavrolin (<< \([^)]*\))$/\1/p')
      [ -n "$bound" ] && dpkg --compare-versions 0.1.0 lt "$bound" &&
        dpkg --compare-versions "$bound" le "$version" ||
        fail "$(dpkg-deb -f "$deb" Package): $field is '$(dpkg-deb -f "$deb" "$field")'"
    done
  done
  for field in Breaks Replaces Conflicts; do
    [ -z "$(dpkg-deb -f "$window" "$field")" ] || fail "tavrolin has $field"
  done
}

# <architecture> <deb>...: the packages apt would install on a system that has none yet (a
# clean package database; --no-install-recommends, as the README installs them), one a line.
resolve_in_clean_system() {
  local arch=$1 status
  shift
  status=$(mktemp)
  apt-get install -s -q --no-install-recommends -o Dir::State::status="$status" \
    -o APT::Architecture="$arch" -o APT::Architectures="$arch" $(realpath "$@") >"$status.out" 2>&1 ||
    { cat "$status.out" >&2; rm -f "$status" "$status.out"; return 1; }
  sed -n 's/^Inst \([^ :]*\).*/\1/p' "$status.out"
  rm -f "$status" "$status.out"
}

# <architecture> <record deb> <tools deb> <window deb>
check_headless_install() {
  local arch=$1 record=$2 tools=$3 window=$4 installs
  installs=$(resolve_in_clean_system "$arch" "$record" "$tools") ||
    fail "apt cannot install tavrolin-record and tavrolin-tools into a clean $arch system"
  for name in tavrolin-record tavrolin-tools libc6 libmosquitto1 libcivetweb1; do
    grep -qxF "$name" <<<"$installs" || fail "apt would not install $name with the headless packages"
  done
  ! grep -E "$display_packages" <<<"$installs" >&2 ||
    fail "the headless packages pull in a display's packages"
  ! grep -qxF tavrolin <<<"$installs" || fail "the headless packages pull in the window"
  # The same question with the window does bring Qt: the check above can see it.
  resolve_in_clean_system "$arch" "$record" "$tools" "$window" | grep -qx libqt6widgets6 ||
    fail "apt would install the window without Qt into a clean $arch system"
  note "a clean $arch system gets the headless packages with $(wc -l <<<"$installs") packages, none of Qt, X or GTK"
}
