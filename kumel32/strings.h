// Core string routines: case, deletion on a copy, removal of repeated
// characters, the smaller and larger of two numbers, and TESTA_CODA, the
// head/tail split in front of a separator. Pure functions; strings are taken
// by value, so one variable may be passed as input and as output.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

using REAL = double;

// Every a..z replaced by its capital; all other bytes (the accented letters
// of code page 437 included) unchanged.
ShortString UPSTR(ShortString STR);

// A..Z to a..z; any other character unchanged.
CHAR LOWCASE(CHAR C);
ShortString LOWSTR(ShortString STR);

// A copy of STR with COUNT characters removed from INDEX on. An INDEX below 1
// shortens COUNT by 1 - INDEX and deletes from position 1; nothing goes when
// INDEX is past the end or the adjusted COUNT is 0 or less.
ShortString FDELETE(ShortString STR, INTEGER INDEX, INTEGER COUNT);

// Every character of STR once, in the order of its first occurrence.
ShortString SINGLE(ShortString STR);

// MIN: A when A < B, otherwise B. MAX: A when B < A, otherwise B. Equal
// arguments give B from both; with a NaN, MIN gives B and MAX gives A.
REAL MIN(REAL A, REAL B);
REAL MAX(REAL A, REAL B);

// Splits STR in front of the first separator (any character of INS) that
// stands at position 2 or later. A leading separator stays in the head; the
// separator at the split point begins the tail; TESTA + CODA == STR always.
// STR shorter than 2 characters, an empty INS or no separator: TESTA = STR,
// CODA = "". STR may be the same variable as TESTA or CODA.
void TESTA_CODA(ShortString STR, ShortString INS, ShortString& TESTA, ShortString& CODA);

}  // namespace kumel32
