#!/usr/bin/env bash
# Builds the Debian package from the build folder, inspects it, installs it into this machine,
# runs the installed program and removes the package again, whatever happens on the way.
#   DebianPackage.sh BUILD_DIR VERSION
# Exits 77 (a skip for CTest) where the package cannot be tried: not root, or the package is
# installed on this machine already and would be replaced.
set -euo pipefail

build_dir=$1
version=$2
package=ql-mask-preset

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root" >&2
  exit 77
fi
# One package test at a time on this machine (other checkouts run it too): the second waits, so
# it never finds the first one's package installed or sees it removed under its feet.
exec 9>/run/lock/ql-mask-preset-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: $package is installed on this machine; the test would replace and remove it" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ql-mask-preset-deb.$$.XXXXXX")
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg -r "$package" >/dev/null 2>&1 || echo "could not remove $package" >&2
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
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libxxhash0; do
  grep -qxF "$library" <<<"$depended" || fail "$library missing from Depends: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in \
  ./usr/bin/ql-mask-preset \
  ./usr/share/applications/ql-mask-preset.desktop \
  ./usr/share/icons/hicolor/scalable/apps/ql-mask-preset.svg \
  ./usr/share/metainfo/org.brenvo.ql_mask_preset.metainfo.xml \
  ./usr/share/man/man1/ql-mask-preset.1.gz \
  ./usr/share/ql-mask-preset/about.txt; do
  grep -qx "$file" <<<"$contents" || fail "$file missing from the package: $contents"
done
# The package is the application: no libraries, headers or CMake files of the development install.
if grep -E '\.a$|/include/|/cmake/' <<<"$contents"; then
  fail "development files in the package"
fi

# dpkg takes one lock for the whole machine; another install may hold it for a while.
for attempt in $(seq 1 60); do
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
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

# Installed, the program finds its data folder and runs without a display.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/ql-mask-preset --help) || fail "ql-mask-preset --help"
grep -q 'verify FOLDER' <<<"$help" || fail "help text: $help"
[ "$(/usr/bin/ql-mask-preset --version)" = "ql-mask-preset $version" ] || fail "version"
zcat /usr/share/man/man1/ql-mask-preset.1.gz | grep -q '^\.TH QL-MASK-PRESET 1 ' || fail "manual page"

dpkg -r "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
installed=no
[ ! -e /usr/bin/ql-mask-preset ] || fail "/usr/bin/ql-mask-preset left after dpkg -r"
echo "package $package $version built, inspected, installed, run and removed"
