#!/usr/bin/env bash
# SUBDIR's figures for the README, side by side in one run: the tree of
# bench/subdir_tree.sh (10,155 directories six deep, and ten times as many)
# listed by FILETEST SUBDIRSTATS in pcemu (instructions per directory, wall
# time) and in DOSBox, and by find -type d on the host; the stack the walk
# used, from the DOS program itself.
#   bench/subdir_figures.sh [BUILD]      (default build/x64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x64}
filetest=$build/tests/e2e/FILETEST.EXE
work=$(mktemp -d "${TMPDIR:-/tmp}/subdir-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds() { local s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }
for n in 2 32; do
  bench/subdir_tree.sh "$work/tree" "$n"
  dirs=$(find "$work/tree" -mindepth 1 -type d | wc -l)
  mkdir -p "$work/c"; rm -rf "$work/c"/*
  pcemu=(build/x64/emu/pcemu --budget 100000000000 --drive "C=$work/c" --drive "D=$work/tree")
  count=$("${pcemu[@]}" --count --json "$filetest" SUBDIRSTATS 'D:\' 'C:\LIST.DAT' |
          sed -n 's/.*"instructions": *\([0-9]*\).*/\1/p' | tail -1)
  line=$("${pcemu[@]}" "$filetest" SUBDIRSTATS 'D:\' 'C:\LIST.DAT' | sed -n 's/^  |\([0-9].*\)/\1/p' | head -1)
  wall=$(seconds "${pcemu[@]}" "$filetest" SUBDIRSTATS 'D:\' 'C:\LIST.DAT')
  host=$(seconds find "$work/tree" -type d)
  echo "$dirs directories: pcemu $count instructions ($((count / dirs)) a directory), ${wall}s;" \
       "find ${host}s; records and stack bytes: $line"
  if ((n == 2)); then
    mkdir -p "$work/box" "$work/bin"; cp "$filetest" "$work/bin/"
    printf 'D:\\FILETEST.EXE SUBDIRSTATS E:\\ C:\\LIST.DAT > C:\\OUT.TXT\r\n' >"$work/box.bat"
    box=$(seconds tests/dosbox/run_dosbox.sh -t 280 "$work/box" "$work/box.bat" "$work/bin" "$work/tree")
    echo "  DOSBox ${box}s (DOSBox's start included): $(tr -d '\r' <"$work/box/OUT.TXT")"
  fi
done
