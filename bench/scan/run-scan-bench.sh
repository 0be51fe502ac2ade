#!/usr/bin/env bash
# The folder-scanning benchmark: fileCount against `find TREE -type f | wc -l` and allFilesSize
# against `du -sb TREE`, on generated trees of 200,000 and 1,000,000 files, each run as a whole
# process, alternating with its peer, with a warm cache; then fileCountToLimit(10) on a single
# folder of 200,000 files. Prints medians, ratios and peak memory (maximum resident set size).
#
#   bench/scan/run-scan-bench.sh BUILD_DIR [DATA_DIR] [ROUNDS]
#
# DATA_DIR (default /work/bench-data) must lie outside the checkout; the trees are deleted at the end.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
timing=$1/bin/scan-timing
data=${2:-/work/bench-data}
rounds=${3:-7}
[ -x "$timing" ] || { echo "no $timing: build the project first" >&2; exit 1; }

# Wall time of a command line in seconds, whole process (or pipeline) included.
seconds() {
  local start end
  start=$(date +%s%N)
  bash -c "$1" > /dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak_kib() { /usr/bin/time -f %M bash -c "exec $1" 2>&1 > /dev/null | tail -1; }

# Runs two command lines alternately and prints: median1 median2 ratio.
compare() {
  local ours=$1 peer=$2 a=() b=() i
  for ((i = 0; i < rounds; i++)); do
    a+=("$(seconds "$ours")")
    b+=("$(seconds "$peer")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  echo "$ma $mb $(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2f", a / b }')"
}

mkdir -p "$data"
trap 'rm -rf "$data"/scan-tree-*' EXIT

echo "| files | operation | ours (s) | peer | peer (s) | ratio | ours peak KiB | peer peak KiB |"
echo "| ---: | --- | ---: | --- | ---: | ---: | ---: | ---: |"
for files in 200000 1000000; do
  tree=$data/scan-tree-$files
  "$here/make-tree.sh" "$tree" "$files"
  expected_count=$(find "$tree" -type f | wc -l)
  expected_size=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
  read -r count _ < <("$timing" fileCount "$tree")
  read -r size _ < <("$timing" allFilesSize "$tree")
  [ "$count" = "$expected_count" ] || { echo "fileCount $count, find $expected_count" >&2; exit 1; }
  [ "$size" = "$expected_size" ] || { echo "allFilesSize $size, find's sizes $expected_size" >&2; exit 1; }
  du -sb "$tree" > /dev/null

  read -r ours peer ratio < <(compare "$timing fileCount $tree" "find $tree -type f | wc -l")
  echo "| $files | fileCount | $ours | find -type f \| wc -l | $peer | $ratio | $(peak_kib "$timing fileCount $tree") | $(peak_kib "find $tree -type f") |"
  read -r ours peer ratio < <(compare "$timing allFilesSize $tree" "du -sb $tree")
  echo "| $files | allFilesSize | $ours | du -sb | $peer | $ratio | $(peak_kib "$timing allFilesSize $tree") | $(peak_kib "du -sb $tree") |"
  rm -rf "$tree"
done

flat=$data/scan-tree-flat
"$here/make-tree.sh" "$flat" 200000 flat
find "$flat" -type f | wc -l > /dev/null
read -r ours peer ratio < <(compare "$timing fileCountToLimit $flat 10" "find $flat -type f | wc -l")
echo "| 200000 in one folder | fileCountToLimit(10) | $ours | find -type f \| wc -l | $peer | $ratio | $(peak_kib "$timing fileCountToLimit $flat 10") | $(peak_kib "find $flat -type f") |"
inside=()
for ((i = 0; i < rounds; i++)); do
  read -r result took < <("$timing" fileCountToLimit "$flat" 10)
  inside+=("$took")
done
echo
echo "fileCountToLimit(10) on the single folder: result $result, $(printf '%s\n' "${inside[@]}" | median) s inside the process (median of $rounds)."
