// The text console: the colour text screen and the keyboard, through the BIOS
// video (10h) and keyboard (16h) services. Output goes to the screen, never
// through DOS, so redirection captures nothing.
//
// Columns and rows count from 1 and are relative to the window, which is the
// whole screen.
#pragma once

#include <stdint.h>

#include "kumel32/shortstring.h"

namespace platform {

// Window = whole screen (size from the BIOS data area); text attribute = the
// attribute of the cell under the cursor now.
void console_setup();

uint8_t text_attribute();
int window_width();
int window_height();

int cursor_column();
int cursor_row();
// Takes effect only inside the window; any other position leaves the cursor.
void move_cursor(int column, int row);

// Characters go into cells from the cursor on with the text attribute; the
// cursor ends behind the last one. Writing wraps at the right edge, scrolls
// the window up past the bottom row; 7 bell, 8 backspace (never past the left
// edge), 10 line feed, 13 carriage return.
void write_text(const kumel32::ShortString& text);
void write_text(const char* text);
void write_line_break();  // carriage return + line feed

// A held-back extended byte, or a keystroke waiting (16h/11h). Never waits.
bool key_available();
// A held-back byte at once; otherwise waits (16h/10h). An extended key (char
// 0, or E0h with a scan code) reads as 0, its scan code on the next read.
uint8_t read_key();

void normal_cursor();  // lines 9-10 colour, 11-13 monochrome
void big_cursor();     // lines 1-10

// Narrows (or widens back) the window to this many columns and rows from the
// screen's top-left corner, each cut to 1 .. the screen's size. The cursor
// stays where it is, even when that is now outside the window.
void set_window_size(int width, int height);

}  // namespace platform

