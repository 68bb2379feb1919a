/*
 * Each plain routine fetches the cell under the cursor afresh and cuts out one field; the XY forms
 * pass that same routine to at_cell, which runs it with the cursor moved.
 */
#include "kumel32/screen.h"

#include "platform/bios.h"
#include "platform/console.h"

namespace kumel32 {
namespace {

// Steps of every XY routine: save the cursor, move it, read, move it back.
template <typename Result>
Result at_cell(BYTE X, BYTE Y, Result (*read)()) {
  BYTE A = static_cast<BYTE>(platform::cursor_column());
  BYTE B = static_cast<BYTE>(platform::cursor_row());
  platform::move_cursor(X, Y);
  // Held in a local because the cursor must go back after the read and before the return.
  Result result = read();
  platform::move_cursor(A, B);
  return result;
}

}  // namespace

CHAR CHAR_VIDEO() { return platform::cell_under_cursor().character; }
BYTE TXTCOLOR() { return platform::cell_under_cursor().attribute & 0x0F; }
// The mask drops blink before the shift: 9Eh becomes 1Eh, then 1; unmasked it would give 9.
BYTE BACKCOLOR() { return static_cast<BYTE>((platform::cell_under_cursor().attribute & 0x7F) >> 4); }
BOOLEAN LAMP() { return platform::cell_under_cursor().attribute / 128 == 1; }

CHAR CHAR_VIDEOXY(BYTE X, BYTE Y) { return at_cell(X, Y, CHAR_VIDEO); }
BYTE TXTCOLORXY(BYTE X, BYTE Y) { return at_cell(X, Y, TXTCOLOR); }
BYTE BACKCOLORXY(BYTE X, BYTE Y) { return at_cell(X, Y, BACKCOLOR); }
BOOLEAN LAMPXY(BYTE X, BYTE Y) { return at_cell(X, Y, LAMP); }

}  // namespace kumel32
