#!/usr/bin/env bash
# Sets up, builds and runs ql-mask-preset on Debian 12.
#
#   ./run.sh app            install what is missing, build, start the application
#   ./run.sh app --demo     the same, against a throwaway home folder with sample Mattes and Presets,
#                           removed when the window closes
#   ./run.sh tests          install what is missing, build, run every test
#
# Each step is quick when nothing changed: packages are only installed when missing, and the
# build is incremental. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$here/build}

# Debian packages the build, the application and the tests need.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libvulkan-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk qt6-translations-l10n
)
# chattr, with which the transfer tests make a folder unwritable for root; python3 for the
# transfer benchmark.
packages+=(e2fsprogs python3)
# strace, with which the transfer tests make the system calls of a copy or a start fail for real.
packages+=(strace)
# locales, from whose sources the number tests build a locale that writes a decimal comma.
packages+=(locales)
# libcurl for reading URLs and libarchive for unpacking ZIP archives; curl, which fetches files
# over FTP, and the FTP server its tests run.
packages+=(libcurl4-openssl-dev libarchive-dev curl python3-pyftpdlib)
# zlib for the ZIP writer, which compresses entries on several threads.
packages+=(zlib1g-dev)

# iproute2, with which the network tests lay out veth interfaces in a namespace of their own;
# procps, whose ps the instance check reads (a minimal Debian has none).
packages+=(iproute2 procps)

# A real X server and window manager for the window test that runs the program as a user would:
# Xvfb, openbox, and xdotool and xprop (x11-utils), which press its keys and read its windows.
packages+=(xvfb openbox xdotool x11-utils)

# GIO, through which the library moves items to the Trash.
packages+=(libglib2.0-dev)
# libjpeg-turbo for the image tool's JPEG path; Qt's extra image plugins (WebP, TIFF) for the rest.
packages+=(libjpeg62-turbo-dev qt6-image-formats-plugins)
# XXH3 for the verification of copies.
packages+=(libxxhash-dev)
# The archive tests zip a folder by hand, as a user would, and import the archive.
packages+=(zip)
# The Debian package: dpkg-shlibdeps (dpkg-dev) and file for cpack, appstream to validate the
# metainfo file, lintian to check the package and desktop-file-utils to check its desktop entry.
packages+=(dpkg-dev file appstream lintian desktop-file-utils)
# Qt SVG, which draws the window icon from the icon file carried in the program.
packages+=(qt6-svg-dev)

usage() {
  sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

install_missing_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends \
    "${missing[@]}"
}

build() {
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build_dir"
}

# A home folder holding the host application's two folders with a few sample entries.
make_demo_home() {
  local home app
  home=$(mktemp -d "${TMPDIR:-/tmp}/ql-mask-preset-demo.XXXXXX")
  app="$home/Library/Application Support/QuadraLoom/Bottles/quadraloom/drive_c/users/Public/Application Data/Halvoran/App"
  mkdir -p "$app/Mattes/Portrait" "$app/Presets" "$home/Backups"
  printf 'mask 1\n' > "$app/Mattes/mask-001.qlm"
  printf 'mask 2\n' > "$app/Mattes/Portrait/mask-002.qlm"
  printf 'preset\n' > "$app/Presets/warm.qlp"
  printf '%s\n' "$home"
}

run_app() {
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty). Start it from a desktop session," >&2
    echo "or under a virtual one: xvfb-run ./run.sh app${1:+ $1}" >&2
    exit 1
  fi
  if [ "${1:-}" = "--demo" ]; then
    # Not exec'd: the throwaway home is removed once the window closes (or the run is stopped).
    demo_home=$(make_demo_home)
    trap 'rm -rf "$demo_home"' EXIT
    echo "Demo home folder: $demo_home (export into $demo_home/Backups; removed when the window closes)"
    HOME="$demo_home" "$build_dir/bin/ql-mask-preset"
    return
  fi
  exec "$build_dir/bin/ql-mask-preset"
}

run_tests() {
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
}

case "${1:-}" in
  app)
    install_missing_packages
    build
    run_app "${2:-}"
    ;;
  tests)
    install_missing_packages
    build
    run_tests
    ;;
  *)
    usage
    exit 2
    ;;
esac
