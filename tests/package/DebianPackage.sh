#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks them: their control data and
# contents (dpkg-deb), lintian (any error or warning fails the test), the desktop entry, and the
# program unpacked from them (dpkg-deb -x) run from there. Then, as root and only where none of
# the packages is on this machine, installs them for real, runs the installed program, builds an
# example against the installed development package and removes them again, whatever happens on
# the way; where one is there they are all kept, and the test says that it skipped that step.
# Either way the machine's packages end as they were found.
#   DebianPackage.sh BUILD_DIR VERSION SHARED(ON|OFF) EXAMPLES_DIR CMAKE GENERATOR MAKE_PROGRAM CXX
#                    [SANITIZER_FLAGS]
# SANITIZER_FLAGS: the compiler's sanitizer options the build used, which the example built
# against its packages needs too.
set -euo pipefail

build_dir=$1 version=$2 shared=$3 examples=$4 cmake=$5 generator=$6 make_program=$7 cxx=$8
sanitizer_flags=${9:-}
if [ "$shared" = ON ]; then
  packages=(libbrenvo1 libbrenvo-dev ql-mask-preset)
else
  packages=(libbrenvo-dev ql-mask-preset)
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# dpkg's record of a package on this machine: "" or "... not-installed" when there is none.
package_status() {
  dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null || true
}

absent() {
  [ -z "$1" ] || [[ "$1" == *" not-installed "* ]] || [[ "$1" == *" not-installed" ]]
}

# dpkg takes one lock for the whole machine; another install may hold it for a while.
dpkg_waiting_for_lock() {
  local attempt
  for attempt in $(seq 1 60); do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then
      return 0
    fi
    grep -q 'lock' "$work/dpkg.log" || return 1
    sleep 2
  done
  return 1
}

# The program as it runs from a tree laid out as the packages lay it out.
check_program() {
  local root=$1 help
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/ql-mask-preset" --help) ||
    fail "$root/usr/bin/ql-mask-preset --help"
  grep -q 'verify FOLDER' <<<"$help" || fail "help text of $root/usr/bin/ql-mask-preset: $help"
  [ "$("$root/usr/bin/ql-mask-preset" --version)" = "ql-mask-preset $version" ] ||
    fail "version of $root/usr/bin/ql-mask-preset"
  zcat "$root/usr/share/man/man1/ql-mask-preset.1.gz" | grep -q '^\.TH QL-MASK-PRESET 1 ' ||
    fail "manual page in $root"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ql-mask-preset-deb.$$.XXXXXX")
installed_here=no
cleanup() {
  if [ "$installed_here" = yes ]; then
    dpkg_waiting_for_lock --purge "${packages[@]}" ||
      echo "could not remove ${packages[*]}: $(cat "$work/dpkg.log")" >&2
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
    depends "$package" | grep -qxF "$name" ||
      fail "$name missing from the Depends of $package: $(depends "$package" | tr '\n' ' ')"
  done
}
# The libraries opened at the first use, which dpkg-shlibdeps cannot see, at the versions the
# library needs of them: the package that holds the library's code depends on them itself.
expect_opened_depends() {
  local package=$1 opened
  for opened in "libcurl4 (>= 7.85.0)" "libarchive13 (>= 3.2.1)" "libglib2.0-0 (>= 2.16.0)"; do
    dpkg-deb -f "$work/${package}_${version}_amd64.deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -qxF "$opened" ||
      fail "$package does not depend on $opened"
  done
}
expect_files() {
  local package=$1 file
  shift
  for file in "$@"; do
    contents "$package" | grep -qx "$file" || fail "$file missing from $package"
  done
}

libdir=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The window, a module of the program in its private folder (a static build links it in).
if [ "$shared" = ON ]; then
  window_module=$libdir/ql-mask-preset/ql-mask-preset-window.so
else
  window_module=""
fi
# The libraries the program and its window link, found by dpkg-shlibdeps.
expect_depends ql-mask-preset libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6svg6 libxxhash0
expect_files ql-mask-preset ./usr/bin/ql-mask-preset ./usr/share/applications/ql-mask-preset.desktop \
  ./usr/share/icons/hicolor/scalable/apps/ql-mask-preset.svg \
  ./usr/share/metainfo/org.brenvo.ql_mask_preset.metainfo.xml ./usr/share/man/man1/ql-mask-preset.1.gz \
  ./usr/share/ql-mask-preset/about.txt $window_module
for package in "${packages[@]}"; do
  expect_files "$package" "./usr/share/doc/$package/copyright" "./usr/share/doc/$package/changelog.gz"
done
# The application's package is the application and its window: no library, header or CMake file.
if contents ql-mask-preset | grep -vxF "${window_module:-none}" | grep -E '\.a$|\.so|/include/|/cmake/|/libexec/'; then
  fail "library files in ql-mask-preset"
fi
expect_files libbrenvo-dev ./usr/include/brenvo/tool/Tool.h ./usr/include/brenvo/brenvo/Export.h \
  "$libdir/cmake/Brenvo/BrenvoConfig.cmake" "$libdir/pkgconfig/brenvo.pc" "$libdir/pkgconfig/brenvo_widgets.pc" \
  "$libdir/libbrenvo.a" "$libdir/libbrenvo_widgets.a"
if [ "$shared" = ON ]; then
  # The exact version is what counts; where this machine has a libbrenvo1 installed (a run of this
  # test that was killed before it removed its packages), dpkg-shlibdeps adds a ">=" of its own.
  dpkg-deb -f "$work/ql-mask-preset_${version}_amd64.deb" Depends | tr ',' '\n' | sed 's/^ *//' |
    grep -qxF "libbrenvo1 (= $version)" || fail "ql-mask-preset does not depend on libbrenvo1 (= $version)"
  expect_depends libbrenvo-dev libbrenvo1 qt6-base-dev zlib1g-dev libglib2.0-dev
  expect_depends libbrenvo1 libqt6core6 libcurl4 libarchive13 libglib2.0-0
  expect_opened_depends libbrenvo1
  expect_files libbrenvo1 "$libdir/libbrenvo.so.1" "$libdir/libbrenvo.so.1.0.0" "$libdir/libbrenvo_widgets.so.1" \
    ./usr/libexec/brenvo/hostinfo ./usr/libexec/brenvo/sips
  expect_files libbrenvo-dev "$libdir/libbrenvo.so" "$libdir/libbrenvo_widgets.so"
  # The shlibs file through which other packages come to depend on the library.
  dpkg-deb --ctrl-tarfile "$work/libbrenvo1_${version}_amd64.deb" | tar -xO ./shlibs |
    grep -qx "libbrenvo 1 libbrenvo1 (>= $version)" || fail "shlibs of libbrenvo1"
  if contents libbrenvo1 | grep -E '\.a$|/include/|\.so$'; then
    fail "development files in libbrenvo1"
  fi
else
  expect_files libbrenvo-dev ./usr/libexec/brenvo/hostinfo ./usr/libexec/brenvo/sips
  expect_opened_depends libbrenvo-dev
  expect_opened_depends ql-mask-preset
fi

# lintian with its pedantic and informational tags shown; an error or a warning fails.
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian --pedantic --display-info --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 ||
    lintian_status=$?
  # It says so when it runs as root; that is no finding.
  findings=$(grep -v '^running with root privileges' "$work/lintian.log" || true)
  [ -z "$findings" ] || printf 'lintian:\n%s\n' "$findings"
  [ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings (status $lintian_status)"
  if grep -E '^[EW]: ' <<<"$findings"; then
    fail "lintian found errors or warnings"
  fi
else
  echo "skipped lintian: it is not installed"
fi

# The program, unpacked as the packages lay it out, finds its libraries and data folder and runs
# without a display.
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$work/root"
done
check_program "$work/root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/ql-mask-preset.desktop" ||
    fail "desktop-file-validate"
fi

# Installing for real needs root, and is done only where it changes nothing that was there.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped installing ${packages[*]} into this machine: that needs root"
  echo "packages ${packages[*]} $version built, inspected and run unpacked"
  exit 0
fi
# One install at a time on this machine (other checkouts run this test too): the second waits,
# so it never finds the first one's packages installed or sees them removed under its feet.
exec 9>/run/lock/ql-mask-preset-package-test.lock
flock 9
for package in "${packages[@]}"; do
  found=$(package_status "$package")
  if ! absent "$found"; then
    echo "skipped installing ${packages[*]} into this machine: it has $package ($found), which is kept as it is"
    echo "packages ${packages[*]} $version built, inspected and run unpacked"
    exit 0
  fi
done

if ! dpkg_waiting_for_lock -i "${debs[@]}"; then
  # A half-configured package is still removed on the way out.
  grep -q 'lock' "$work/dpkg.log" || installed_here=yes
  cat "$work/dpkg.log" >&2
  fail "dpkg -i"
fi
installed_here=yes
check_program ""

# An example, built against the installed development package alone.
"$cmake" -S "$examples" -B "$work/example" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$sanitizer_flags" -DCMAKE_EXE_LINKER_FLAGS="$sanitizer_flags" \
  >"$work/example.log" 2>&1 || { cat "$work/example.log" >&2; fail "configuring the examples"; }
"$cmake" --build "$work/example" --target scan-folder >>"$work/example.log" 2>&1 ||
  { cat "$work/example.log" >&2; fail "building an example"; }
scan=$(env -u BRENVO_LIBEXEC_DIR "$work/example/scan-folder" /usr/share/ql-mask-preset) || fail "scan-folder: $scan"
grep -qx 'files: 1' <<<"$scan" || fail "scan-folder said: $scan"

dpkg_waiting_for_lock --purge "${packages[@]}" || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
installed_here=no
for file in /usr/bin/ql-mask-preset /usr/include/brenvo /usr/libexec/brenvo; do
  [ ! -e "$file" ] || fail "$file left after dpkg --purge"
done
for package in "${packages[@]}"; do
  absent "$(package_status "$package")" || fail "dpkg still records $package: $(package_status "$package")"
done
echo "packages ${packages[*]} $version built, inspected, run unpacked, installed, built against and removed"
