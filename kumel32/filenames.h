// DOS file-name rules: the characters and device names a name may not hold,
// the whole-path check VALIDNAME, the drive a path begins with, and the path
// split every path routine of the library rests on. Pure functions of their
// arguments apart from the split's mode: they read no disk and never fail.
//
// The path split has two modes. Short-name mode (plain DOS) keeps at most
// three characters after the first dot of the file part; long-name mode
// (where DOS offers the long-name functions) takes the extension from the
// last dot to the end. Which one is in force is the platform's answer,
// asked once per run (platform::long_names_offered) and kept; a test fixes it
// with platform::set_long_names_offered. Every routine here that splits a
// path (NAMERESERVED, VALIDNAME, and PATHOF and NAMEOF of paths.h) follows
// that mode; split_path with an explicit mode is there for callers and tests
// that want one regardless.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// The path split, on a copy of PATH:
//   1. every "/" becomes "\";
//   2. a colon anywhere: DIR starts as the first character and a colon, and
//      everything up to and including the first colon goes (AB:X\Y gives DIR
//      A: and leaves X\Y); no colon: DIR starts empty;
//   3. everything up to and including the last "\" moves to the end of DIR;
//      what is left is the file part;
//   4. short-name mode: EXT is the first dot of the file part and at most the
//      three characters after it, NAME what stands in front of that dot, and
//      anything beyond those three characters is in neither (FILE.TEXT gives
//      FILE and .TEX, A.B.CD gives A and .B.C);
//   5. long-name mode: EXT runs from the last dot to the end, NAME is what
//      stands in front of it (FILE.TEXT gives FILE and .TEXT);
//   without a dot EXT is empty and NAME is the whole file part.
// No part is cut to 8 or 3 characters beyond step 4. DIR, being two
// characters longer than the path part it stands for when the colon is the
// path's first character (":" followed by 254 characters), is cut at 255
// like any concatenation. DIR, NAME and EXT may be the same variable as
// PATH.
void split_path(ShortString PATH, bool long_names, ShortString& DIR, ShortString& NAME, ShortString& EXT);
// The same in the platform's mode.
void split_path(ShortString PATH, ShortString& DIR, ShortString& NAME, ShortString& EXT);

// A position in S of a reserved character, 0 when S holds none. The
// characters are searched one after the other in this order, and the first
// one that occurs gives its leftmost position: comma, semicolon, "=", 15h,
// "+", space, "/", ":", "|", "<", ">", double quote, with JOLLY true "?" and
// then "*", and last every code from 00h to 20h. So the result is not the
// leftmost reserved character of S: A B+C (a space after A) gives 4, the
// plus sign being searched before the space, and with JOLLY A*B?C gives 4.
// Codes from 80h, the backslash and the dot are never reserved.
BYTE CHARRESERVED(ShortString S, BOOLEAN JOLLY);

// Whether the name part of STR (the split's NAME: directory and extension
// ignored, case ignored) is a DOS device: CON, PRN, AUX, NUL, COM1 to COM4,
// LPT1 to LPT9. C:\DIR\CON.TXT and nul.x are; COM, COM0, COM5, LPT0,
// CONSOLE, PRN1 and "" are not.
BOOLEAN NAMERESERVED(ShortString STR);

// 0 when S is an acceptable path or file name; otherwise the position in S
// where the first broken rule was found, the rules tried in this order:
//   1. S empty: 1;
//   2. S ends with a dot: its length (".", "..", X\..);
//   3. a reserved character (CHARRESERVED, wildcards allowed): its position;
//      a colon in position 2 is the one allowed (C:\A:B gives 5);
//   4. a "?" or "*" in front of the last backslash: the first of them
//      (C:\D*R\X gives 5; C:\DIR\*.TXT passes);
//   5. a colon in position 2 after anything but a letter: 1;
//   6. two backslashes in a row: the first of them;
//   7. three dots in a row: the first of them;
//   8. each component between backslashes in turn (".." passed over): two
//      or more dots give the second dot's position; a device name
//      (NAMERESERVED) gives the component's position; so does a component
//      that the split does not give back whole as NAME + EXT: in short-name
//      mode an extension of more than three characters (FILE.TEXT gives 1,
//      0 in long-name mode), in either mode a lone backslash, which is what
//      a path ending in a backslash has last (\ gives 1, C:\ 3, C:\DIR\ 7).
// Names of any length in front of the dot pass, and so do "." in the middle
// of a path (A\.\B) and *.*.
BYTE VALIDNAME(ShortString S);

// The drive letter in upper case when S begins with a letter (A to Z, either
// case) and a colon; character 0 otherwise (C, 1:, "").
CHAR CHARDRIVER(ShortString S);

// The drive number of the same letter, A: 1 to Z: 26; 255 otherwise (not 0,
// which DOS reads as the current drive).
BYTE NUMDRIVER(ShortString S);

}  // namespace kumel32
