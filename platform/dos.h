// DOS services the programs and the library use, over the seam.
#pragma once

#include <stdint.h>

#include "kumel32/shortstring.h"

namespace platform {

// The DOS command tail split into arguments. Blanks (space, tab, line feed,
// form feed) separate arguments; a stretch in single or double quotes belongs
// to one argument, the quotes dropped, the other kind of quote kept as a
// character; an unclosed quote runs to the end of the tail; an empty pair of
// quotes gives no argument. The tail ends at its length or at a carriage
// return, whichever comes first.
//
// Returns the number of arguments; when `wanted` is from 1 to that number,
// stores argument `wanted` in *out.
int split_command_tail(const uint8_t* tail, unsigned length, int wanted, kumel32::ShortString* out);

// The running program's arguments, from the command tail in its prefix.
int param_count();
kumel32::ShortString param_str(int index);  // "" outside 1..param_count()

// Whether DOS offers the long-name functions (INT 21h 71xxh), which puts the
// library's path split in its long-name mode. Asked once, on first use, and
// kept for the rest of the run: AH=19h for the current drive, then AX=71A0h
// (volume information) on its root. Offered means carry clear, AX not 7100h
// (what a DOS without them leaves) and bit 14 of BX set (the volume serves
// the 71xxh functions); the carry goes in set, so a DOS that ignores the
// call altogether answers "not offered".
bool long_names_offered();
// Fixes the answer without asking DOS (tests, or a program that knows).
void set_long_names_offered(bool offered);
// Drops the kept answer: the next long_names_offered() asks DOS again.
void forget_long_names();

}  // namespace platform

namespace platform {

// The DOS time of day (INT 21h AH=2Ch): CH hour, CL minute, DH second, DL
// hundredths. DOS's clock moves in timer ticks, about 5.5 hundredths apart.
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
DosTime dos_time();

}  // namespace platform
