// Files and directories on disk: whether a file exists and its size, whether
// a path is a directory, whether a directory is empty, the deepest directory
// reached by following first subdirectories, and a whole chain of
// directories made at once. Through the DOS file services of
// platform/dos_files.h; no routine opens a file, and every search a routine
// starts is released before it returns.
//
// Search masks: EXIST 66h (hidden, system, archive, device), DIREMPTY 76h
// (the same and directories), DEEPDIR 10h (directories; plain files still
// come through, DOS's rule).
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// The size of file NOME, or -1 when there is none: also -1 without a search
// for a name that ends with a dot or holds * or ?, and for a directory or a
// volume label of that name. Hidden and system files are found; an empty
// file gives 0. A file of 2 GB or more, whose size a LONGINT cannot hold,
// gives 2147483647 (the largest LONGINT): it exists, and no caller mistakes
// it for a missing one.
LONGINT EXIST(ShortString NOME);

// Whether S is a directory, by its attributes; one trailing backslash is
// dropped first unless S has 1 or 3 characters (\ and C:\ keep theirs, so
// C:\DOS\ and C:\DOS agree). A missing path, and a root where DOS refuses
// to give a root's attributes, are no directory.
BOOLEAN ISDIR(ShortString S);

// Whether directory S holds nothing but "." and "..": searched with S\*.*
// (S*.* when S ends with ":" or "\"; "" is the current drive's root), mask
// 76h, stopping at the first other entry. Hidden and system files and
// subdirectories count, a volume label does not; a path that does not exist
// or cannot be listed is empty.
BOOLEAN DIREMPTY(ShortString S);

// The deepest directory reached from S, upper case, without a trailing
// backslash: at each level the entry found first is passed over, and of the
// next three at most the first subdirectory (not "." or "..") is entered.
// Empty when a level cannot be listed. Two choices of ours:
//   - a bare drive (C:) is listed in its current directory, and the result
//     follows the listing: C:UTIL\OLD, a path on that drive relative to its
//     current directory, the way SUBDIR writes C:UTIL (and C: itself when
//     nothing qualifies);
//   - a subdirectory whose path would pass 255 characters is not entered
//     (the walk stops there), where a cut path would be searched for ever.
ShortString DEEPDIR(ShortString S);

// Makes every missing directory of DIR, one level after the other, and
// gives:
//   1 to 255  VALIDNAME(DIR): the position of the first broken rule; nothing
//             was changed (C:\ gives 3, C:\NEW\ 7: no trailing backslash);
//    0        at least one directory was made, and the whole chain exists;
//   -1        the drive of DIR does not exist or will not become current;
//   -2        a ".." cannot be entered (at the root);
//   -3        a component can be entered neither before nor after making it;
//   -4        every component was there already (and for a bare C:).
// The current drive and its directory are what they were on every return
// after the check; another drive named in DIR keeps, as its current
// directory, the last one the walk entered. A relative DIR is made below its
// drive's current directory. Directories made before a failure stay.
INTEGER NEWDIR(ShortString DIR);

}  // namespace kumel32
