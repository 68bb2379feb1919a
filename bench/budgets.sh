#!/usr/bin/env bash
# ZEFO.EXE's budgets, measured: the file's size, the conventional memory it
# holds while it runs, and the instructions it executes from load to exit for
# `ZEFO ON /A219 /O4` in pcemu, with its DPMI host, on the raw path and on the
# VCPI path (pcemu --v86: V86 mode under pcemu's memory manager); and
# pcemu's peak memory over a session of 4,000 runs.
#
#   bench/budgets.sh [BUILD_DIR]        (default build/x64)
#
# Builds ZEFO.EXE and pcemu first. Prints one line per figure with its budget
# and exits 1 when a figure is over it. Reports, not a timed test: the
# figures depend only on the binary (and the instruction counts on pcemu's
# services, which run as C++ and are not counted).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x64}
cmake --build "$build" --target zefo_exe pcemu -j4 >/dev/null

exe=$build/platform/dos/ZEFO.EXE
pcemu=$build/emu/pcemu
over=0

# report NAME VALUE BUDGET UNIT [NOTE]
report() {
  local verdict=ok
  if (($2 > $3)); then verdict=OVER; over=1; fi
  printf '%-44s %8d %-5s budget %8d  %s%s\n' "$1" "$2" "$4" "$3" "$verdict" "${5:+  ($5)}"
}

# The MZ header as little-endian words.
words=($(od -An -v -tu2 -N32 "$exe"))
file_size=$(stat -c %s "$exe")
header_bytes=$((words[4] * 16))
min_alloc=${words[5]}
image_size=$(stat -c %s "$build/platform/dos/zefo.img")
report "ZEFO.EXE file size" "$file_size" 8192 bytes \
  "stub $((file_size - image_size)), 32-bit image $image_size"

# DOS gives the program exactly its minimum allocation (maximum = minimum):
# PSP, load module (stub and image), bss, stack, IDT and real-mode stack.
block=$((256 + file_size - header_bytes + min_alloc * 16))
report "conventional memory, program block" "$block" 65536 bytes \
  "plus DOS's copy of the environment; under DPMI the host's data block"
# The VCPI path also holds the block of its page directory and page table
# (stub.asm PAGE_BLOCK, with its memory control block).
page_block=$((16#$(sed -n 's/^PAGE_BLOCK *equ *\([0-9A-Fa-f]*\)h.*/\1/p' platform/dos/stub.asm) * 16 + 16))
report "conventional memory, VCPI path" "$((block + page_block))" 65536 bytes \
  "the program block and $page_block bytes of page tables"

# One run in pcemu: the instruction count and, if pcemu reports it, the
# host's data block. The run must end with exit code 0.
count() {
  local json
  json=$("$pcemu" --json --count "$@" zefo on /a219 /o4)
  if ! grep -q '"exit_code": *0' <<<"$json"; then
    echo "pcemu run failed: $*" >&2
    echo "$json" >&2
    return 1
  fi
  grep -o '"instructions": *[0-9]*' <<<"$json" | head -1 | grep -o '[0-9]*$'
}
dpmi=$(count) || exit 1
raw=$(count --no-dpmi) || exit 1
vcpi=$(count --v86) || exit 1
report "instructions, ZEFO ON /A219 /O4, DPMI host" "$dpmi" 50000 instr
report "instructions, ZEFO ON /A219 /O4, raw path" "$raw" 50000 instr "measured; the budget is the DPMI one"
report "instructions, ZEFO ON /A219 /O4, VCPI path" "$vcpi" 50000 instr "measured; the budget is the DPMI one"

# pcemu's memory stays flat over a long session: the peak of 4,000 runs of
# ZEFO ON in one session (GNU time's maximum resident set, in KB).
if [[ -x /usr/bin/time ]]; then
  lines=()
  for ((i = 0; i < 4000; ++i)); do lines+=(-c "zefo on"); done
  peak=$( { /usr/bin/time -f '%M' "$pcemu" "${lines[@]}" >/dev/null; } 2>&1 | tail -1)
  report "pcemu peak memory, 4000 ZEFO ON in a session" "$peak" 65536 KB
fi
exit $over
