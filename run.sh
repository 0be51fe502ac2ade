#!/usr/bin/env bash
# Sets up, builds and runs ql-mask-preset on Debian 12.
#
#   ./run.sh app            install what is missing, build, start the application
#   ./run.sh app --demo     the same, against a throwaway home folder with sample Mattes and Presets,
#                           removed when the window closes
#   ./run.sh tests          install what is missing, build, run every test
#   ./run.sh sanitizers     the same with AddressSanitizer and UndefinedBehaviorSanitizer (in
#                           build-asan): a report anywhere, in a test or a program it runs, fails
#   ./run.sh thread-sanitizer  the tests of the threaded parts under ThreadSanitizer (in build-tsan)
#   ./run.sh fuzz [SECONDS] build the fuzz targets with clang's libFuzzer (in build-fuzz) and run
#                           each for SECONDS (default 60)
#
# Each step is quick when nothing changed: packages are only installed when missing, and the
# build is incremental. BUILD_DIR chooses the build folder (default: build).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$here/build}
sanitizer_build_dir=$here/build-asan
thread_sanitizer_build_dir=$here/build-tsan
fuzz_build_dir=$here/build-fuzz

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
# curl's headers, which the URL reading is compiled with, and libcurl4, whose libcurl.so.4 it opens
# at the first read (the library does not link it); libarchive's headers, which the reading and
# unpacking of ZIP archives are compiled with, and libarchive13, whose libarchive.so.13 they open at
# the first use; curl, which fetches files over FTP, and the FTP server its tests run.
packages+=(libcurl4-openssl-dev libcurl4 libarchive-dev libarchive13 curl python3-pyftpdlib)
# zlib, which inflates ZIP entries that are unpacked by several threads at once, and deflates
# those the ZIP writer compresses on several threads.
packages+=(zlib1g-dev)

# iproute2, with which the network tests lay out veth interfaces in a namespace of their own;
# procps, whose ps the instance check reads (a minimal Debian has none).
packages+=(iproute2 procps)

# strace, with which the fault sweep fails and kills the system calls of an export or import.
packages+=(strace)
# A real X server and window manager for the window test that runs the program as a user would:
# Xvfb, openbox, and xdotool and xprop (x11-utils), which press its keys and read its windows.
packages+=(xvfb openbox xdotool x11-utils)

# GIO, through which the library moves items to the Trash: its headers and GLib's (GLib is linked),
# and libglib2.0-0, whose libgio-2.0.so.0 is opened at the first move.
packages+=(libglib2.0-dev libglib2.0-0)
# libjpeg-turbo for the image tool's JPEG path; Qt's extra image plugins (WebP, TIFF) for the rest.
packages+=(libjpeg62-turbo-dev qt6-image-formats-plugins)
# XXH3 for the verification of copies.
packages+=(libxxhash-dev)
# Doxygen, which makes the library's reference documentation (the docs target, and its test).
packages+=(doxygen)
# The archive tests zip a folder by hand, as a user would, and import the archive.
packages+=(zip)
# The Debian package: dpkg-shlibdeps (dpkg-dev) and file for cpack, appstream to validate the
# metainfo file, lintian to check the package and desktop-file-utils to check its desktop entry.
packages+=(dpkg-dev file appstream lintian desktop-file-utils)
# Qt SVG, which draws the window icon from the icon file carried in the program.
packages+=(qt6-svg-dev)
# clang and its runtimes (libFuzzer, the sanitizers) for the fuzz targets; the project builds with
# it as with g++.
packages+=(clang libclang-rt-14-dev)

usage() {
  sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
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

# Prints every report a sanitized run left in the folder and fails when there is any, whatever
# the tests' own status (the second argument) was.
fail_on_sanitizer_reports() {
  local reports=$1 status=$2 report
  for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "Sanitizer report $report:" >&2
    cat "$report" >&2
    status=1
  done
  return "$status"
}

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Every process the
# tests start, the project's programs among them, writes its reports into one folder, so a report
# from a child fails the run even where the test passed (a child expected to fail, say). Leaks that
# system libraries keep are left out (tests/sanitizers/leak-sanitizer.supp).
run_sanitized_tests() {
  if [ ! -f "$sanitizer_build_dir/build.ninja" ]; then
    cmake -S "$here" -B "$sanitizer_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBRENVO_SANITIZE=address,undefined -DBRENVO_BUILD_BENCHMARKS=OFF
  fi
  cmake --build "$sanitizer_build_dir"
  local reports=$sanitizer_build_dir/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  LSAN_OPTIONS="suppressions=$here/tests/sanitizers/leak-sanitizer.supp:print_suppressions=0" \
    ctest --test-dir "$sanitizer_build_dir" --output-on-failure -j "$(nproc)" || status=$?
  fail_on_sanitizer_reports "$reports" "$status"
}

# The tests labelled "threads" (the process runner, the transfer's progress and cancel through the
# command line and through the window, verify, the image tool's second thread, the unpacking's
# threads, the archive export's compressing threads, the import's switch and removal threads)
# built with ThreadSanitizer; only their programs are built. Qt is not built with it, so the calls
# it makes into the C library are left out (tests/sanitizers/thread-sanitizer.supp).
run_thread_sanitized_tests() {
  if [ ! -f "$thread_sanitizer_build_dir/build.ninja" ]; then
    cmake -S "$here" -B "$thread_sanitizer_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBRENVO_SANITIZE=thread -DBRENVO_BUILD_BENCHMARKS=OFF
  fi
  cmake --build "$thread_sanitizer_build_dir" --target process_test image_tool_test command_line_test \
    interrupted_run_test copy_folder_test parallel_switch_test transfer_progress_test tree_comparison_test unzip_test archive_test \
    export_import_window_test window_manager_test
  local reports=$thread_sanitizer_build_dir/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:log_path=$reports/tsan:suppressions=$here/tests/sanitizers/thread-sanitizer.supp" \
    ctest --test-dir "$thread_sanitizer_build_dir" --output-on-failure -j "$(nproc)" -L threads || status=$?
  fail_on_sanitizer_reports "$reports" "$status"
}

# Each fuzz target under libFuzzer for the given number of seconds, the library instrumented for
# it and built with AddressSanitizer and UndefinedBehaviorSanitizer. New inputs go to
# build-fuzz/corpus/NAME, a failing one to build-fuzz/findings/NAME-*; add those worth keeping to
# tests/fuzz/corpus/NAME, whose replay then runs with every test run.
run_fuzzers() {
  local seconds=${1:-60}
  if ! command -v clang++ > /dev/null; then
    echo "Fuzzing skipped: it needs clang with libFuzzer (Debian's clang and libclang-rt-14-dev)." >&2
    return 0
  fi
  if [ ! -f "$fuzz_build_dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBRENVO_SANITIZE=address,undefined,fuzzer-no-link -DBRENVO_BUILD_BENCHMARKS=OFF
  fi
  cmake --build "$fuzz_build_dir" --target brenvo_fuzz_targets
  local status=0 target name
  mkdir -p "$fuzz_build_dir/findings"
  for target in "$fuzz_build_dir"/bin/fuzz_*; do
    name=${target##*/fuzz_}
    case "$name" in replay_*) continue ;; esac
    mkdir -p "$fuzz_build_dir/corpus/$name"
    echo "Fuzzing $name for $seconds s (log: $fuzz_build_dir/findings/$name.log)"
    if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$fuzz_build_dir/findings/$name-" \
        "$fuzz_build_dir/corpus/$name" "$here/tests/fuzz/corpus/$name" > "$fuzz_build_dir/findings/$name.log" 2>&1; then
      echo "fuzz_$name found a fault:" >&2
      grep -E "^(fuzz check failed|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)" \
        "$fuzz_build_dir/findings/$name.log" >&2 || tail -n 20 "$fuzz_build_dir/findings/$name.log" >&2
      status=1
    fi
    grep -E "^stat::number_of_executed_units" "$fuzz_build_dir/findings/$name.log" || true
  done
  return "$status"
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
  sanitizers)
    install_missing_packages
    run_sanitized_tests
    ;;
  thread-sanitizer)
    install_missing_packages
    run_thread_sanitized_tests
    ;;
  fuzz)
    install_missing_packages
    run_fuzzers "${2:-60}"
    ;;
  *)
    usage
    exit 2
    ;;
esac
