#!/usr/bin/env bash
# Makes the tree of SUBDIR's figures: DIR/D0..D4 five levels deep (five
# subdirectories each), then N directories under each of the 3,125 at the
# fifth level: N=2 gives 10,155 directories six deep, N=31 ten times as many.
#   bench/subdir_tree.sh DIR N
set -euo pipefail
dir=$1 n=$2
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
leaves=()
for a in 0 1 2 3 4; do for b in 0 1 2 3 4; do for c in 0 1 2 3 4; do for d in 0 1 2 3 4; do for e in 0 1 2 3 4; do
  leaves+=("D$a/D$b/D$c/D$d/D$e")
done; done; done; done; done
for leaf in "${leaves[@]}"; do
  for ((i = 0; i < n; i++)); do echo "$leaf/S$i"; done
done | xargs mkdir -p
