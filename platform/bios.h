// BIOS requests the library makes directly, besides the console: the cell
// under the cursor (INT 10h 08h) and the keyboard's shift flags (INT 16h
// 02h). Each is one request with exactly the registers named; neither
// service has a failure result.
#pragma once

#include <stdint.h>

namespace platform {

// A text-screen cell: its character (code page 437) and attribute byte.
struct Cell {
  uint8_t character;
  uint8_t attribute;
};

// The cell under the cursor of display page 0: AH = 08h, BH = 0, nothing
// else set; AL the character, AH the attribute.
Cell cell_under_cursor();

// The shift-flags byte: AH = 02h, nothing else set; AL. Bit 0 right Shift,
// 1 left Shift, 2 Ctrl, 3 Alt, 4-7 Scroll, Num, Caps Lock and Insert on.
uint8_t shift_flags();

// Puts a keystroke ((scan code << 8) | character) at the tail of the BIOS
// key buffer, as if typed (AH = 05h, CX = the key). False when the buffer
// was full and the key is lost.
bool store_key(uint16_t key);

}  // namespace platform

