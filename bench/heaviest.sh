#!/usr/bin/env bash
# The heaviest input found for each search with the DOS image's flags:
# runs kumel32_heaviest_dos once under callgrind (one dump a case, see
# heaviest.cpp) and prints, per routine, the most instructions a call took
# and on which input (Markdown).
#   bench/heaviest.sh [BUILD]     (BUILD: build/x64 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x64}
[[ "$build" = /* ]] || build="$PWD/$build"
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
driver="$build/bench/kumel32_heaviest_dos"
[[ -x "$driver" ]] || { echo "no $driver: cmake --build $build --target kumel32_heaviest_dos" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/cg" "$driver" >/dev/null 2>&1)
echo "| routine | heaviest input found (255 characters) | DOS flags instructions/call |"
echo "|---|---|---:|"
for f in "$work"/cg.*; do
  label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f" | head -1)
  total=$(awk '/^totals:/ { print $2 }' "$f")
  echo "$label|$total"
done | awk -F'|' '
  { if ($4 + 0 > most[$1]) { most[$1] = $4 + 0; where[$1] = $2 ", pattern " $3 } }
  END {
    n = split("POSSTART POSRL CONTA POSJOLLY POSJOLLYRL", order, " ")
    for (i = 1; i <= n; ++i) printf "| %s | %s | %d |\n", order[i], where[order[i]], most[order[i]]
  }'
