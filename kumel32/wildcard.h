// Wildcard search: "?" in the pattern stands for any one character ("?"
// itself included); "*" and every other character match only themselves, by
// byte value. The counterparts of POSSTART and POSRL, with the same
// parameters and the same meaning of START; for a non-empty pattern without
// "?" each gives what its counterpart gives. The strings are only read, so
// they are taken by reference (one variable may be passed as both).
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// Searches STR from position START on, trying each start of the searched part
// T from the left in turn. The attempt at start c writes "?" over T's
// characters at the pattern's "?" places counted from c, then looks for the
// pattern in T from c on by exact bytes (a "?" of the pattern equal only to a
// "?" there), and the first attempt that finds it gives the position found.
// Without "?" in STR that is the leftmost wildcard match at or after START.
// When STR itself holds "?" a later match can come first: ?b in aab?b gives 4,
// not 2 (the first attempt makes ?ab?b of the text and finds ?b at 4).
// 0 for no match, an empty SUB, a SUB longer than T, or a START past the end.
// A START of 0 searches from position 1 like START 1 and reports positions in
// STR as usual (it does not report them one lower, which would turn a match
// at 1 into 0).
BYTE POSJOLLY(const ShortString& SUB, const ShortString& STR, BYTE START);

// Position in STR of the rightmost wildcard match of SUB lying wholly within
// the first START characters (all of STR when START is at least its length);
// 0 if none and for START 0. The result is exact even when STR holds "?".
// An empty SUB, like POSRL's, is found just past the searched part: its
// length + 1, and 0 when that part has 255 characters (256 is no BYTE).
BYTE POSJOLLYRL(const ShortString& SUB, const ShortString& STR, BYTE START);

}  // namespace kumel32
