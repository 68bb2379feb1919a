// Temporary file names: a free path in the temporary directory ("TMP", then
// "TEMP", then the current directory), as a proposal (TMPFILE) or as a file
// made on the spot (TMPCREATE), so that two programs sharing one TEMP
// directory never get the same name.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// A full path for a temporary file named after ILFILE, or "" when ILFILE is
// refused or no source gives a usable directory. ILFILE must be a bare name:
// NAMEOF(ILFILE) == ILFILE, VALIDNAME 0, no * or ?. Each source in turn
// (the value of TMP, of TEMP, then the current directory with a backslash):
//   - a directory there: the directory (with a backslash) and ILFILE when no
//     file of that name exists (EXIST -1), else the first free numbered
//     name: the part of ILFILE in front of its first dot padded with "0" to
//     8 characters, its front kept for the digits of 0, 1, 2, ... 99999999,
//     and the dot and at most three characters after it (DATA.TMP gives
//     DATA0000.TMP, ..., DAT10000.TMP; REPORT gives REPORT00);
//   - no directory: NEWDIR makes it (and its parents) and the result is it,
//     a backslash and ILFILE, with no test inside; NEWDIR failing (a
//     trailing backslash, say) moves on to the next source.
// A directory of a candidate's name does not make the name taken. Nothing
// reserves the name: another program may take it before the caller does;
// TMPCREATE is the routine for that.
ShortString TMPFILE(ShortString ILFILE);

// TMPFILE's directory and candidate names, but each candidate is made with
// DOS's create-new (INT 21h AH=5Bh, 716Ch in long-name mode), which fails
// when the name exists: a name taken in the meantime, or a directory of
// that name, moves on to the next candidate, so the file returned is one
// this call made, empty and closed (what POSIX's mkstemp gives, but closed:
// the caller opens it by its name). Any other failure (the directory
// cannot be written, the disk is full) moves on to the next source. "" when
// ILFILE is refused (as TMPFILE refuses it) or no source gives a file.
ShortString TMPCREATE(ShortString ILFILE);

}  // namespace kumel32
