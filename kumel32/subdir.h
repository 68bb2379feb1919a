// SUBDIR: every subdirectory below a directory, at any depth, listed
// breadth-first into a file of 256-byte records that is the walk's queue as
// well as its result, so the memory used is one record and one search
// whatever the size of the tree. Esc stops the walk.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// Lists the subdirectories below PATH into the list file TMPFILES (created,
// or truncated, first) and gives 0 when the list is complete, 1 when an
// operation on the list file failed, 2 when the user pressed Esc.
//
// Each record: a byte FFh, then the path padded with bytes 0 to 255
// characters. The path is PATH as given, a backslash added unless PATH is
// empty or ends in ":" or "\", then the names down to the directory,
// separated by backslashes (C:\DOS\UTIL; UTIL\OLD for ""; C:UTIL for C:).
// Order: the subdirectories of PATH in search order, then for each record in
// file order those of the directory it names, appended at the end. An entry
// counts when it has the directory bit (mask 37h: hidden and system
// directories too) and is neither "." nor "..". A directory that cannot be
// listed, PATH included, adds nothing and is no error.
//
// The keyboard is looked at before each record is taken from the queue and
// once more before the end is seen: a key waiting is read, the second byte
// of an extended key (F1 and the like) is read and dropped, Esc ends the
// walk with 2, any other key is dropped.
//
// Our choices: the list file is closed on every return, 1 and 2 too, so the
// records written until then are there to read (a failed write leaves no
// part record behind: the platform cuts it off); a path that would pass 255
// characters is cut there, as the record has no more room.
BYTE SUBDIR(ShortString PATH, ShortString TMPFILES);

}  // namespace kumel32
