#!/usr/bin/env bash
# Measures the string, search, wildcard, character-set and numeric routines
# on their worst-case inputs and prints the README's table (Markdown):
#   - time per call of the library and of the literal transcription, and
#     their ratio (Google Benchmark, x86-64 build, this machine);
#   - executed instructions per library call in the i386 build (-m32, x87,
#     -O2) and with the DOS image's flags (-Os -march=i386 -ffreestanding),
#     counted by callgrind.
# Then the table of peers (bench/peers.cpp): each routine next to the
# fastest glibc or libstdc++ function that gives its answer, on the same
# inputs, interleaved in one process, with the ratio peer / library and its
# goal (0.95 for the searches, 0.67 for the short routines). Every time is
# a function's fastest over several placements of its binary in memory.
# Last the heaviest input found for each search with the DOS image's flags
# (bench/heaviest.sh).
# Checks the budgets: no routine above 100,000 instructions per call,
# POSJOLLY and POSJOLLYRL at least 20 times faster than their transcription,
# every peer ratio at or above its goal. Exit code 1 when one is missed
# (every table is printed whatever happens).
#   bench/measure.sh [--quick]     (--quick: shorter benchmark runs, two copies)
set -euo pipefail
cd "$(dirname "$0")/.."

min_time=0.2
[[ "${1:-}" == "--quick" ]] && min_time=0.02

build=build/x64
[[ -f "$build/CMakeCache.txt" ]] || scripts/bootstrap.sh x64
cmake --build "$build" -j4 --target kumel32_bench kumel32_peers kumel32_icount_i386 kumel32_icount_dos \
  kumel32_heaviest_dos >&2
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the kernel puts a timed binary's pages moves single figures by up to
# 2.5 times: the same bytes ran CONTA of 8 characters in English in 34 ns
# from the file the linker wrote and in 14 from a copy of it (its peer at 14
# from both), POSJOLLYRL/long in 22 or 43 ns from two copies, and a file's
# pages may move while it lies in the page cache. So each timed binary runs
# from several copies, each a fresh file kept until the end so that none
# gets another's pages, and each function's figure is its fastest over all
# of them, the library's, the literal algorithm's and the peers' alike.
placements=5
[[ "${1:-}" == "--quick" ]] && placements=2
for k in $(seq "$placements"); do
  cp "$build/bench/kumel32_bench" "$work/bench_$k"
  cp "$build/bench/kumel32_peers" "$work/peers_$k"
done

# Time per call, in nanoseconds: name,ns
for k in $(seq "$placements"); do
  "$work/bench_$k" --benchmark_min_time="$min_time" --benchmark_format=csv 2>/dev/null
done |
  awk -F, '$1 != "" && $1 != "name" {
      gsub(/"/, "", $1); t = $3;
      if ($5 ~ /us/) t *= 1000; else if ($5 ~ /ms/) t *= 1000000; else if ($5 ~ /^s/) t *= 1000000000;
      if (!($1 in best) || t < best[$1]) best[$1] = t }
    END { for (name in best) print name "," best[name] }' >"$work/times"

# Instructions per call: name,i386,dos
calls=10
while IFS=$'\t' read -r name input role; do
  counts=()
  for flavour in i386 dos; do
    out="$work/cg.$flavour"
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
      "$build/bench/kumel32_icount_$flavour" "$name" "$calls" >/dev/null 2>&1
    total=$(awk '/^totals:/ { print $2 }' "$out")
    counts+=($(( total / calls )))
  done
  printf '%s,%s,%s,%s\t%s\n' "$name" "${counts[0]}" "${counts[1]}" "$role" "$input"
done < <("$build/bench/kumel32_icount_i386" --list) >"$work/counts"

status=0
awk -F'\t' -v times="$work/times" '
  BEGIN {
    while ((getline line < times) > 0) { split(line, f, ","); t[f[1]] = f[2] }
    print "| routine | worst case (255 characters) | library ns/call | literal ns/call | ratio | i386 instructions/call | DOS flags instructions/call |"
    print "|---|---|---:|---:|---:|---:|---:|"
    bad = 0
  }
  {
    split($1, f, ","); name = f[1]; i386 = f[2]; dos = f[3]; role = f[4]; input = $2
    lib = t[name "/library"]; lit = t[name "/literal"]
    ratio = (lit != "" && lib > 0) ? sprintf("%.1f", lit / lib) : "same code"
    if (role == "library-worst") { input = input " (heaviest found for the library)"; if (lit != "") ratio = ratio " (not a worst case of the literal)" }
    litcol = (lit != "") ? sprintf("%.0f", lit) : "-"
    printf "| %s | %s | %.1f | %s | %s | %d | %d |\n", name, input, lib, litcol, ratio, i386, dos
    if (i386 > 100000 || dos > 100000) { bad = 1; print "over 100,000 instructions: " name > "/dev/stderr" }
    if (name ~ /^POSJOLLY/ && role == "literal-worst" && lit / lib < 20) { bad = 1; print "less than 20 times faster: " name > "/dev/stderr" }
  }
  END { exit bad }' "$work/counts" || status=1

# The peers: routine, input, library ns, peer, peer ns, ratio, goal, all
# peers; from each copy (above), then merged.
for k in $(seq "$placements"); do
  "$work/peers_$k" ${1:+--quick} >"$work/peers_$k.out"
done
cat "$work"/peers_*.out | awk -F'\t' -v OFS='\t' '
  # Each function of a case at its fastest; the fastest peer chosen again
  # among those that give the library answer (no "!" after the name).
  {
    key = $1 FS $2
    if (!(key in lib)) { order[++cases] = key; lib[key] = $3; goal[key] = $7 }
    else if ($3 + 0 < lib[key] + 0) lib[key] = $3
    n = split($8, item, "; ")
    for (i = 1; i <= n; ++i) {
      cut = match(item[i], / [^ ]*$/)
      name = substr(item[i], 1, cut - 1); ns = substr(item[i], cut + 1)
      if (!((key, name) in peer)) { names[key] = names[key] (names[key] == "" ? "" : SUBSEP) name; peer[key, name] = ns }
      else if (ns + 0 < peer[key, name] + 0) peer[key, name] = ns
    }
  }
  END {
    for (c = 1; c <= cases; ++c) {
      key = order[c]; n = split(names[key], fn, SUBSEP); best = ""; all = ""
      for (i = 1; i <= n; ++i) {
        all = all (i > 1 ? "; " : "") fn[i] " " peer[key, fn[i]]
        if (fn[i] !~ /!$/ && (best == "" || peer[key, fn[i]] + 0 < peer[key, best] + 0)) best = fn[i]
      }
      if (best == "") print key, lib[key], "-", "-", "-", goal[key], all
      else print key, lib[key], best, peer[key, best], sprintf("%.2f", peer[key, best] / lib[key]), goal[key], all
    }
  }' >"$work/peers"
awk -F'\t' '
  BEGIN {
    print "| routine | input (255 characters) | library ns/call | fastest peer with the same answer | peer ns/call | ratio | goal |"
    print "|---|---|---:|---|---:|---:|---:|"
  }
  {
    mark = ($6 != "-" && $6 + 0 < $7 + 0) ? " (below)" : ""
    printf "| %s | %s | %s | %s | %s | %s%s | %s |\n", $1, $2, $3, $4, $5, $6, mark, $7
    total++
    if (mark != "") { below++; print "below its goal: " $1 " on " $2 " (" $6 " < " $7 ")" > "/dev/stderr" }
  }
  END { printf "%d of %d cases at or above their goal\n", total - below, total > "/dev/stderr"; exit below > 0 }' "$work/peers" || status=1

# The heaviest inputs found for the searches, with the DOS image's flags.
echo
bench/heaviest.sh "$build"
exit $status
