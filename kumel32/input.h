// Keyboard, mouse buttons and timing: empty the keyboard buffer, the Shift,
// Ctrl and Alt keys, the mouse position with its buttons, the last release
// of the left button, the time of day in hundredths and a busy wait. No
// routine keeps state; RILASCIO restarts the driver's release count.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

// Reads and drops keystroke bytes while one is waiting (the held-back scan
// code of an extended key counts: an extended key and a plain one are three
// bytes). Never waits for a key.
void TAST_VUOTA();

// The BIOS shift-flags byte (INT 16h 02h), whole: bit 0 right Shift, 1 left
// Shift, 2 Ctrl, 3 Alt, 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert.
BYTE TASTI_SPECIALI();
BOOLEAN SHIFT();  // either Shift or both (bits 0, 1); Caps Lock is no Shift
BOOLEAN CTRL();   // bit 2: either Ctrl, left and right not told apart
BOOLEAN ALT();    // bit 3: either Alt

// Mouse position and buttons now (INT 33h AX=3, nothing else set): MOX =
// CX div 8 + 1, MOY = DX div 8 + 1 (screen cells from 1, not window-relative),
// TASTO = the button bits (0 left, 1 right, 2 middle). (0,0) gives 1,1;
// (7,15) 1,2; (632,192) 80,25.
void CLICK(BYTE& MOX, BYTE& MOY, BYTE& TASTO);
// Last release of the left button (AX=6, BX=0): its cell as for CLICK and in
// TASTO how many releases the driver counted since the previous query (0:
// none; the driver then counts from 0 again).
// Our choices: a value above 255 keeps its low 8 bits, as a BYTE takes a
// word. Without a driver (MouseFound false) nothing is asked of INT 33h and
// both give MOX 1, MOY 1, TASTO 0: no button held, no release.
void RILASCIO(BYTE& MOX, BYTE& MOY, BYTE& TASTO);

// Hundredths since midnight from the DOS time (INT 21h 2Ch): 0 at
// 00:00:00.00, 4529678 at 12:34:56.78, 8639999 at 23:59:59.99.
LONGINT TIME100();

// Busy wait: reads TIME100 at once and again and again, with no pause,
// until a reading lies more than TEMPO hundredths after the first (a strict
// comparison). So DELAY2(100) ends at the first reading 101 or more after
// the start, DELAY2(0) at the first that differs from it, and a negative
// TEMPO after one reading. The resolution is the DOS clock's, a timer tick.
//
// Time counts across midnight: each reading adds to the elapsed time how far
// it lies after the one before, and a reading below the one before has
// passed midnight once (it adds the rest of that day and its own time). So a
// wait begun at 23:59:59.50 lasts as long as one begun at noon, and a wait
// of a day or more lasts its whole length too, every midnight on the way
// counted (up to the largest TEMPO, about 248 days), as long as the clock
// is read at least once a day, which a busy wait always does.
void DELAY2(LONGINT TEMPO);

}  // namespace kumel32
