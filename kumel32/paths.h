// Path routines: the directory part and the file name of a path, from the
// path split of filenames.h (in the platform's mode), and a path shortened
// for display by putting "..." for its leading directories. Pure functions;
// none reads the disk.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// The split's directory part: every "/" turned into "\", the trailing
// backslash kept, the drive in front when the path has a colon anywhere
// (AB:X\Y gives A:X\, C:README gives C:); "" for a bare name.
ShortString PATHOF(ShortString STRINGA);

// The split's name followed by its extension: README.TXT of C:\DOS\README.TXT,
// "" of C:\DOS\. In short-name mode what stands beyond the third character
// after the first dot is gone (FILE.TEXT gives FILE.TEX, A.B.CD gives A.B.C),
// so NAMEOF(X) == X tells a caller that X is a bare name the split keeps
// whole.
ShortString NAMEOF(ShortString S);

// STR shortened to at most MAX characters for display:
//   - a STR of at most MAX characters comes back unchanged ("" too);
//   - otherwise "..." followed by the longest tail of STR that begins with a
//     backslash and fits, and, when STR has a colon in position 2 (whatever
//     stands in front of it), its first character, ":\" and that in front,
//     the three characters taken from the budget: C:\WORK\PROJECTS\MAIN.TXT
//     with MAX 20 gives C:\...\MAIN.TXT;
//   - when no such tail fits the body is empty: "" without a drive, the
//     drive and ":\" alone with one (D:FILE.TXT with MAX 8 gives D:\, a
//     backslash the argument did not have).
// Only backslashes separate directories, so a path written with slashes has
// no tail to keep. The result is exactly that longest tail, also for a MAX of
// 253 or 254 and a path of 254 or 255 characters, where "..." in front of a
// tail of 252 or more would not fit in a string: the tail is measured, never
// built and cut. With a drive and a MAX below 3 the result is the first MAX
// characters of the drive, ":" and "\" (C:, C or ""), so it is never longer
// than MAX.
ShortString TRUNCPATH(ShortString STR, BYTE MAX);

}  // namespace kumel32
