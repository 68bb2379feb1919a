// The mouse driver's services (software interrupt 33h) as the programs use
// them. INITMOUSE is made once per program start, before any other request;
// the others do nothing while MouseFound is false.
#pragma once

#include <stdint.h>

namespace platform {

// Whether the start-up reset found a driver (it answered AX = FFFFh).
extern bool MouseFound;

// AX=0: reset, sets MouseFound. An INT 33h vector of 0000:0000 (no driver,
// as many BIOSes leave it) is read first and counts as none, without the
// reset: raising it would jump into the vector table.
void INITMOUSE();
void SHOWMOUSE();                      // AX=1
void HIDEMOUSE();                      // AX=2
// AX=0Ah, software text cursor: screen mask FF00h keeps the cell's colours,
// the cursor mask puts character `ch` in it.
void SETMOUSEASCII(uint8_t ch);
// AX=0Fh: mickeys per 8 pixels; the driver takes the low 16 bits of each.
void SETMOUSESPEED(int32_t horizontal, int32_t vertical);

// Buttons and a position in pixels, as functions 3 and 6 report them.
struct MouseButtons {
  uint16_t bx;      // 3: button bits (0 left, 1 right, 2 middle); 6: releases
  uint16_t x, y;    // CX, DX: pixels, 8 to a text cell
};
// AX=3, nothing else set: buttons held and the position now.
MouseButtons mouse_position();
// AX=6, BX = button (0 left): releases since the last such request (the
// driver then counts from 0 again) and where the last one was.
// Without a driver (MouseFound false) neither reaches INT 33h: both give
// BX = CX = DX = 0, no button held and no release.
MouseButtons mouse_releases(uint16_t button);

}  // namespace platform

