#!/usr/bin/env bash
# Makes a benchmark tree of plain files with varied sizes (sparse, so it costs no disk space):
#   make-tree.sh TREE FILES        100 top folders, each with FILES/10000 sub-folders of 100 files
#   make-tree.sh TREE FILES flat   FILES files in TREE itself
# FILES must be a multiple of 10,000. The tree holds no hidden names and no links, so find's
# count of files is what fileCount must answer.
set -euo pipefail
tree=$1 files=$2 shape=${3:-nested}
rm -rf "$tree"
mkdir -p "$tree"
if [ "$shape" = flat ]; then
  for block in $(seq -w 0 $((files / 10000 - 1))); do
    (cd "$tree" && truncate -s $((10#$block * 37 + 1)) "f$block"-{0000..9999})
  done
  exit 0
fi
leaves=$((files / 10000))
for top in $(seq -w 0 99); do
  for leaf in $(seq -w 0 $((leaves - 1))); do
    folder="$tree/d$top/e$leaf"
    mkdir -p "$folder"
    (cd "$folder" && truncate -s $(((10#$top * 131 + 10#$leaf * 17) % 9000)) f{00..99})
  done
done
