// READSTRING: edits one line of text in place on the text screen, with the
// keyboard and, when asked, the mouse.
//
// STRINGA   the text to edit (the routine edits its own copy)
// XSTART    column of the field's first character; 0 or above 79 counts as 1
// XTOT      the field's last column: typing fills columns XSTART .. XTOT - 1,
//           so the cursor behind the text stands at XTOT at most; 0 or above
//           79 counts as 79
// STATUS    typed characters: 0 as typed, 1 a-z upper-cased, 2 lower-cased;
//           above 2 counts as 0
// ZEFO      left-button releases are polled and place the cursor
// AVANZATE  Tab, Alt held with an extended key and a release outside the
//           field also end the editing
// INS       in: false insert, true overwrite; out: the mode at the end
//           (Ins toggles it; the normal cursor for insert, the big one for
//           overwrite, shown at once and left so at the end)
// LASTU     out: 13, 9 or 27 for Enter, Tab, Esc on an empty text (LASTD 0),
//           the scan code of an extended key with Alt held (LASTD 255), the
//           column of a release outside the field (LASTD its row)
// POSTO     in: the cursor's place in the text from 1 (0 counts as 1, beyond
//           the end as just past it); out: the cursor's COLUMN, not its place
//           in the text (XSTART 10, text abc, End, Enter: 13)
//
// The field is row Y, the row where writing the text at XSTART of the
// cursor's row ended; nothing marks it on the screen. The cursor stays behind
// the text written at set-up until a key or the mouse places it. Keys:
// Home, End, Left, Right move; Ins toggles; Del deletes under the cursor;
// Backspace deletes before it; Esc clears a text, and ends on an empty one;
// Enter ends; characters 32-255 are typed (TASTO); other control codes only
// redraw. Every ordinary key sets LASTU to its code as typed and LASTD to 0.
// Typing lengthens the text only while it is shorter than XTOT - XSTART; a
// longer text given at the call can be edited and shortened. With ZEFO, a
// single left-button release on the field's row places the cursor on the
// character under it, or just past the text when it falls between the text
// and XTOT; no release, or two or more between two polls, do nothing. The
// mouse branch runs only when no key waits, and a release made before the
// call and not yet queried counts as made during it.
//
// Our choices where the rules leave one:
// - Columns are counted in a wider integer than a BYTE, so a text that does
//   not fit before column 80 (the console wraps it; the field is the row
//   where its writing ended) keeps every invariant: the cursor stands on a
//   character or just past the last, a typed character always lands
//   inside the text, and an overwrite that appends lengthens the text only
//   while it is shorter than XTOT - XSTART (for a text that fits, the
//   cursor's column already says so). A POSTO beyond 255 comes back as 255.
// - An extended key whose scan code is 13 is an extended key like any other:
//   only Enter, Tab, Esc and the ending events end the editing, so LASTU and
//   LASTD always name the event that ended it.
// - With ZEFO and a window other than the whole screen, mouse cells are
//   compared with window columns as they are (callers use the whole screen);
//   without a driver the release query reports no release.
#pragma once

#include "kumel32/shortstring.h"

namespace kumel32 {

ShortString READSTRING(ShortString STRINGA, BYTE XSTART, BYTE XTOT, BYTE STATUS, BOOLEAN ZEFO, BOOLEAN AVANZATE,
                       BOOLEAN& INS, BYTE& LASTD, BYTE& LASTU, BYTE& POSTO);

}  // namespace kumel32
