// Screen cells: the character and the colours of a cell of the colour text
// screen, display page 0. The plain routines read the cell under the cursor,
// one BIOS request each (INT 10h 08h, BH = 0), so reading the character and
// the colours of one cell takes one request per routine. The XY variants
// read the cell at column X, row Y and put the cursor back. Nothing on the
// screen is ever written.
//
// The attribute byte: bits 0-3 the foreground (bit 3 the bright one), bits
// 4-6 the background, bit 7 blink. 1Eh: TXTCOLOR 14, BACKCOLOR 1, LAMP
// false; 8Fh: 15, 0, true; F0h: 0, 7, true; 07h: 7, 0, false.
//
// X and Y count from 1 within the console's window (the whole screen after
// start-up). A position outside the window is no error: the cursor is not
// moved and the result is that of the cell under the cursor. The cursor goes
// back to the column and row where it stood, by the same rule: when it stood
// outside the window (a caller narrowed the window after placing it), it
// cannot be put back and stays at (X, Y).
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

CHAR CHAR_VIDEO();  // the character under the cursor
BYTE TXTCOLOR();    // its foreground, 0-15: attribute AND 0Fh
BYTE BACKCOLOR();   // its background, 0-7: (attribute AND 7Fh) >> 4
BOOLEAN LAMP();     // its blink bit: attribute >= 128

CHAR CHAR_VIDEOXY(BYTE X, BYTE Y);
BYTE TXTCOLORXY(BYTE X, BYTE Y);
BYTE BACKCOLORXY(BYTE X, BYTE Y);
BOOLEAN LAMPXY(BYTE X, BYTE Y);

}  // namespace kumel32
