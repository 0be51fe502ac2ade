#!/usr/bin/env bash
# Builds the Debian packages from the build folder, inspects them, checks them with lintian,
# installs them into this machine, runs the installed program, builds an example against the
# installed development package and removes the packages again, whatever happens on the way.
#   DebianPackage.sh BUILD_DIR VERSION SHARED(ON|OFF) EXAMPLES_DIR CMAKE GENERATOR MAKE_PROGRAM CXX
# Exits 77 (a skip for CTest) where the packages cannot be tried: not root, or one of them is
# installed on this machine already and would be replaced.
set -euo pipefail

build_dir=$1 version=$2 shared=$3 examples=$4 cmake=$5 generator=$6 make_program=$7 cxx=$8
if [ "$shared" = ON ]; then
  packages=(libbrenvo1 libbrenvo-dev ql-mask-preset)
else
  packages=(libbrenvo-dev ql-mask-preset)
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root" >&2
  exit 77
fi
# One package test at a time on this machine (other checkouts run it too): the second waits, so
# it never finds the first one's packages installed or sees them removed under its feet.
exec 9>/run/lock/ql-mask-preset-package-test.lock
flock 9
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP: $package is installed on this machine; the test would replace and remove it" >&2
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ql-mask-preset-deb.$$.XXXXXX")
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg -r "${packages[@]}" >/dev/null 2>&1 || echo "could not remove ${packages[*]}" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Into a folder of its own, so the build folder's packages and programs stay as they are.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=()
for package in "${packages[@]}"; do
  deb=$work/${package}_${version}_amd64.deb
  [ -f "$deb" ] || fail "no $deb"
  debs+=("$deb")
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "package name of $deb"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version of $deb"
done

# depends PACKAGE: the names in its Depends field, one a line.
depends() {
  dpkg-deb -f "$work/${1}_${version}_amd64.deb" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//'
}
# contents PACKAGE: its files and links, one a line.
contents() {
  dpkg-deb -c "$work/${1}_${version}_amd64.deb" | awk '{ print ($(NF - 1) == "->") ? $(NF - 2) : $NF }'
}
expect_depends() {
  local package=$1 name
  shift
  for name in "$@"; do
    depends "$package" | grep -qxF "$name" || fail "$name missing from the Depends of $package: $(depends "$package" | tr '\n' ' ')"
  done
}
expect_files() {
  local package=$1 file
  shift
  for file in "$@"; do
    contents "$package" | grep -qx "$file" || fail "$file missing from $package"
  done
}

# The libraries the program links, found by dpkg-shlibdeps; the library package at this version.
expect_depends ql-mask-preset libc6 libstdc++6 libqt6core6 libqt6widgets6 libxxhash0
expect_files ql-mask-preset ./usr/bin/ql-mask-preset ./usr/share/applications/ql-mask-preset.desktop \
  ./usr/share/icons/hicolor/scalable/apps/ql-mask-preset.svg \
  ./usr/share/metainfo/org.brenvo.ql_mask_preset.metainfo.xml ./usr/share/man/man1/ql-mask-preset.1.gz \
  ./usr/share/ql-mask-preset/about.txt
# The application package is the application: no library, header or CMake file.
if contents ql-mask-preset | grep -E '\.a$|\.so|/include/|/cmake/|/libexec/'; then
  fail "library files in ql-mask-preset"
fi
libdir=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_files libbrenvo-dev ./usr/include/brenvo/tool/Tool.h ./usr/include/brenvo/brenvo/Export.h \
  "$libdir/cmake/Brenvo/BrenvoConfig.cmake" "$libdir/pkgconfig/brenvo.pc" "$libdir/pkgconfig/brenvo_widgets.pc" \
  "$libdir/libbrenvo.a" "$libdir/libbrenvo_widgets.a"
if [ "$shared" = ON ]; then
  [ "$(dpkg-deb -f "$work/ql-mask-preset_${version}_amd64.deb" Depends | grep -o "libbrenvo1 ([^)]*)")" = "libbrenvo1 (= $version)" ] ||
    fail "ql-mask-preset does not depend on libbrenvo1 (= $version)"
  expect_depends libbrenvo-dev libbrenvo1 qt6-base-dev libarchive-dev libglib2.0-dev
  expect_depends libbrenvo1 libqt6core6 libcurl4 libarchive13 libglib2.0-0
  expect_files libbrenvo1 "$libdir/libbrenvo.so.1" "$libdir/libbrenvo.so.1.0.0" "$libdir/libbrenvo_widgets.so.1" \
    ./usr/libexec/brenvo/hostinfo ./usr/libexec/brenvo/sips
  expect_files libbrenvo-dev "$libdir/libbrenvo.so" "$libdir/libbrenvo_widgets.so"
  # The shlibs file through which other packages come to depend on the library.
  dpkg-deb --ctrl-tarfile "$work/libbrenvo1_${version}_amd64.deb" | tar -xO ./shlibs | grep -qx "libbrenvo 1 libbrenvo1 (>= $version)" ||
    fail "shlibs of libbrenvo1"
  if contents libbrenvo1 | grep -E '\.a$|/include/|\.so$'; then
    fail "development files in libbrenvo1"
  fi
else
  expect_files libbrenvo-dev ./usr/libexec/brenvo/hostinfo ./usr/libexec/brenvo/sips
fi

# lintian, pedantic: no error and no warning in any of them.
if command -v lintian >/dev/null; then
  lintian --pedantic --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1 || true
  if grep -E '^[EW]: ' "$work/lintian.log"; then
    fail "lintian"
  fi
fi

# dpkg takes one lock for the whole machine; another install may hold it for a while.
for attempt in $(seq 1 60); do
  if dpkg -i "${debs[@]}" >"$work/dpkg.log" 2>&1; then
    installed=yes
    break
  fi
  if ! grep -q 'lock' "$work/dpkg.log"; then
    installed=yes  # a half-configured package is still removed on the way out
    cat "$work/dpkg.log" >&2
    fail "dpkg -i"
  fi
  sleep 2
done
[ "$installed" = yes ] || fail "dpkg lock busy: $(cat "$work/dpkg.log")"

# Installed, the program finds its libraries and data folder and runs without a display.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/ql-mask-preset --help) || fail "ql-mask-preset --help"
grep -q 'verify FOLDER' <<<"$help" || fail "help text: $help"
[ "$(/usr/bin/ql-mask-preset --version)" = "ql-mask-preset $version" ] || fail "version"
zcat /usr/share/man/man1/ql-mask-preset.1.gz | grep -q '^\.TH QL-MASK-PRESET 1 ' || fail "manual page"

# An example, built against the installed development package alone.
"$cmake" -S "$examples" -B "$work/example" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/example.log" 2>&1 || { cat "$work/example.log" >&2; fail "configuring the examples"; }
"$cmake" --build "$work/example" --target scan-folder >>"$work/example.log" 2>&1 ||
  { cat "$work/example.log" >&2; fail "building an example"; }
scan=$(env -u BRENVO_LIBEXEC_DIR "$work/example/scan-folder" /usr/share/ql-mask-preset) || fail "scan-folder: $scan"
grep -qx 'files: 1' <<<"$scan" || fail "scan-folder said: $scan"

dpkg -r "${packages[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
installed=no
for file in /usr/bin/ql-mask-preset /usr/include/brenvo /usr/libexec/brenvo; do
  [ ! -e "$file" ] || fail "$file left after dpkg -r"
done
echo "packages ${packages[*]} $version built, inspected, checked, installed, used and removed"
