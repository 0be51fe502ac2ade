#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it: its control data and contents
# (dpkg-deb -I, -c), lintian (any error or warning fails the test), the desktop entry, and the
# program unpacked from it (dpkg-deb -x) run from there. Then, as root and only where no package
# of that name is on this machine, installs it for real, runs the installed program and removes it
# again, whatever happens on the way; where one is there it is kept, and the test says that it
# skipped that step. Either way the machine's package of that name ends as it was found.
#   DebianPackage.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$1
version=$2
package=ql-mask-preset

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# dpkg's record of the package on this machine: "" or "... not-installed" when there is none.
package_status() {
  dpkg-query -W -f='${Status} ${Version}' "$package" 2>/dev/null || true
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

# The program as it runs from a tree laid out as the package lays it out.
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
    dpkg_waiting_for_lock --purge "$package" || echo "could not remove $package: $(cat "$work/dpkg.log")" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Into a folder of its own, so the build folder's packages and programs stay as they are.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/${package}_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb"

info=$(dpkg-deb -I "$deb")
grep -qx " Package: $package" <<<"$info" || fail "package name: $info"
grep -qx " Version: $version" <<<"$info" || fail "version: $info"
# The libraries the program links, found by dpkg-shlibdeps.
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6svg6 libxxhash0; do
  grep -qxF "$library" <<<"$depended" || fail "$library missing from Depends: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in \
  ./usr/bin/ql-mask-preset \
  ./usr/share/applications/ql-mask-preset.desktop \
  ./usr/share/icons/hicolor/scalable/apps/ql-mask-preset.svg \
  ./usr/share/metainfo/org.brenvo.ql_mask_preset.metainfo.xml \
  ./usr/share/man/man1/ql-mask-preset.1.gz \
  ./usr/share/doc/ql-mask-preset/copyright \
  ./usr/share/doc/ql-mask-preset/changelog.gz \
  ./usr/share/ql-mask-preset/about.txt; do
  grep -qx "$file" <<<"$contents" || fail "$file missing from the package: $contents"
done
# The package is the application: no libraries, headers or CMake files of the development install.
if grep -E '\.a$|/include/|/cmake/' <<<"$contents"; then
  fail "development files in the package"
fi

# lintian with its pedantic and informational tags shown; an error or a warning fails.
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian --pedantic --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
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

# The program, unpacked as the package lays it out, finds its data folder and runs without a
# display.
dpkg-deb -x "$deb" "$work/root"
check_program "$work/root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/ql-mask-preset.desktop" ||
    fail "desktop-file-validate"
fi

# Installing for real needs root, and is done only where it changes nothing that was there.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped installing $package into this machine: that needs root"
  echo "package $package $version built, inspected and run unpacked"
  exit 0
fi
# One install at a time on this machine (other checkouts run this test too): the second waits,
# so it never finds the first one's package installed or sees it removed under its feet.
exec 9>/run/lock/ql-mask-preset-package-test.lock
flock 9
found=$(package_status)
if ! absent "$found"; then
  echo "skipped installing $package into this machine: it has $package ($found), which is kept as it is"
  echo "package $package $version built, inspected and run unpacked"
  exit 0
fi

if ! dpkg_waiting_for_lock -i "$deb"; then
  # A half-configured package is still removed on the way out.
  grep -q 'lock' "$work/dpkg.log" || installed_here=yes
  cat "$work/dpkg.log" >&2
  fail "dpkg -i"
fi
installed_here=yes
check_program ""
dpkg_waiting_for_lock --purge "$package" || { cat "$work/dpkg.log" >&2; fail "dpkg --purge"; }
installed_here=no
[ ! -e /usr/bin/ql-mask-preset ] || fail "/usr/bin/ql-mask-preset left after dpkg --purge"
absent "$(package_status)" || fail "dpkg still records $package: $(package_status)"
echo "package $package $version built, inspected, run unpacked, installed, run and removed"
