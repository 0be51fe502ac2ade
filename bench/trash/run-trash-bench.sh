#!/usr/bin/env bash
# The Trash benchmark: BrenvoPath::moveTrashFileOrFolder (through the Finder script and the
# interpreter) against `gio trash`, both given the same N files of one folder as arguments, each a
# whole process, alternating, the order turning every round, with the Trash emptied and the files
# made afresh and written back before every run (untimed). HOME and XDG_DATA_HOME point into
# DATA_DIR, so the Trash is DATA_DIR's own. Prints medians, the ratio and peak memory (maximum
# resident set size).
#
#   bench/trash/run-trash-bench.sh BUILD_DIR [DATA_DIR] [ROUNDS] [FILES]
#
# DATA_DIR (default /work/bench-data) must lie outside the checkout; what the script makes there
# is deleted at the end. `gio` comes from Debian's libglib2.0-bin, installed here when missing.
#
# With FRESH_FS=1 (as root) every run has a file system of its own: a new ext4, made as mkfs.ext4
# makes one by default (with its journal, inode tables written out beforehand; its image in
# /dev/shm where there is one), loop-mounted under DATA_DIR and holding the home folder and the
# files. On an ext4 without a journal (as this machine's disk is) the search for a free inode
# passes over every inode freed in the last one to six minutes, and the set-up frees thousands
# before each run; on a fresh file system both sides pay only for their own work.
set -euo pipefail
timing=$1/bin/trash-timing
data=${2:-/work/bench-data}/trash-bench-$$
rounds=${3:-7}
files=${4:-2000}
[ -x "$timing" ] || { echo "no $timing: build the project first" >&2; exit 1; }
if ! command -v gio > /dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libglib2.0-bin
fi

fresh_fs=${FRESH_FS:-0}
mkdir -p "$data"
if [ "$fresh_fs" = 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "FRESH_FS=1 mounts file systems: run as root" >&2; exit 1; }
  # The image in memory where there is /dev/shm, so that the disk's own load does not time the runs.
  image_dir=$data
  [ -d /dev/shm ] && [ -w /dev/shm ] && image_dir=/dev/shm
  image=$image_dir/trash-bench-$$.img mountpoint=$data/fs
  mkdir -p "$mountpoint"
  trap 'umount "$mountpoint" 2> /dev/null || true; rm -rf "$data" "$image"' EXIT
  home=$mountpoint/home
else
  trap 'rm -rf "$data"' EXIT
  home=$data/home
fi
export HOME=$home XDG_DATA_HOME=$home/.local/share
items=$(dirname "$home")/items

# A fresh folder of files with blanks and non-ASCII in their names, and an empty Trash, written
# back to the disk (sync) so that the timed command does not pay for the set-up's writes.
prepare() {
  if [ "$fresh_fs" = 1 ]; then
    umount "$mountpoint" 2> /dev/null || true
    rm -f "$image"
    truncate -s $((128 + files / 64))M "$image"
    mkfs.ext4 -q -F -N $((3 * files + 1024)) -E lazy_itable_init=0,lazy_journal_init=0 "$image"
    mount -o loop "$image" "$mountpoint"
  fi
  rm -rf "$XDG_DATA_HOME/Trash" "$items"
  mkdir -p "$HOME" "$items"
  (cd "$items" && for ((i = 0; i < files; i++)); do printf 'item %d\n' "$i" > "photo $i 写真.jpg"; done)
  sync
}

# Wall time in seconds of one run on fresh files, checked to have emptied the folder.
seconds() {
  prepare
  local start end
  start=$(date +%s%N)
  "$@" "$items"/* > /dev/null
  end=$(date +%s%N)
  [ -z "$(ls -A "$items")" ] || { echo "$1 left files behind" >&2; exit 1; }
  [ "$(ls "$XDG_DATA_HOME/Trash/info" | wc -l)" -eq "$files" ] || { echo "$1: wrong Trash entries" >&2; exit 1; }
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak_kib() {
  prepare
  /usr/bin/time -f %M "$@" "$items"/* 2>&1 > /dev/null | tail -1
}

seconds "$timing" > /dev/null  # warm-up
seconds gio trash > /dev/null
ours=() peer=()
# The order turns every round, so that neither side always follows the other.
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    ours+=("$(seconds "$timing")")
    peer+=("$(seconds gio trash)")
  else
    peer+=("$(seconds gio trash)")
    ours+=("$(seconds "$timing")")
  fi
done
mo=$(printf '%s\n' "${ours[@]}" | median)
mp=$(printf '%s\n' "${peer[@]}" | median)
echo "| files | ours (s) | gio trash (s) | ratio | ours peak KiB | gio trash peak KiB |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: |"
echo "| $files | $mo | $mp | $(awk -v a="$mo" -v b="$mp" 'BEGIN { printf "%.2f", a / b }') | $(peak_kib "$timing") | $(peak_kib gio trash) |"
