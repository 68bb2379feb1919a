/*
 * Draws text by reading and writing character and attribute words directly in video memory, with
 * the cursor kept as two bytes in the BIOS data area. teletype() ties the rest together: it
 * fetches the cursor, acts on the character, scrolls if the row ran off the bottom, and stores the
 * cursor last. No copy of screen or cursor is held here.
 */
#include "emu/pc/bios/video.h"

#include "emu/pc/bios/data_area.h"
#include "emu/pc/memory.h"

namespace emu {
namespace {

constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;

uint16_t blank(uint8_t attr) { return uint16_t(0x20 | (attr << 8)); }

}  // namespace

// Two bytes a cell, row by row: column 0 of row 1 lies 160 bytes in.
uint32_t Video::address(int column0, int row0) const { return kTextVideo + 2 * uint32_t(row0 * kColumns + column0); }

void Video::clear() {
  for (int i = 0; i < kColumns * kRows; ++i) memory_.write16(kTextVideo + 2 * i, blank(0x07));
}

uint16_t Video::cell(int column, int row) const { return memory_.read16(address(column - 1, row - 1)); }

int Video::cursor_column() const { return memory_.read8(kBiosData + bda::kCursorPos) + 1; }
int Video::cursor_row() const { return memory_.read8(kBiosData + bda::kCursorPos + 1) + 1; }

std::string Video::screen_line(int row) const {
  std::string line;
  for (int c = 1; c <= kColumns; ++c) line.push_back(char(cell(c, row) & 0xFF));
  return line;
}

void Video::put_cell(int column0, int row0, uint8_t ch, uint8_t attr) {
  if (column0 < 0 || column0 >= kColumns || row0 < 0 || row0 >= kRows) return;
  memory_.write16(address(column0, row0), uint16_t(ch | (attr << 8)));
}

void Video::set_cursor(int column0, int row0) {
  memory_.write8(kBiosData + bda::kCursorPos, uint8_t(column0));
  memory_.write8(kBiosData + bda::kCursorPos + 1, uint8_t(row0));
}

void Video::scroll(Direction direction, int lines, uint8_t attr, Window w) {
  if (w.bottom >= kRows) w.bottom = kRows - 1;
  if (w.right >= kColumns) w.right = kColumns - 1;
  if (w.top > w.bottom || w.left > w.right) return;
  int height = w.bottom - w.top + 1;
  // With lines equal to the height, each source row falls outside the window, so the loop below
  // only blanks.
  if (lines == 0 || lines > height) lines = height;
  // Rows are filled from the side the contents move towards, so every row
  // is read before it is overwritten.
  bool up = direction == Direction::kUp;
  for (int i = 0; i < height; ++i) {
    int row = up ? w.top + i : w.bottom - i;
    int from = up ? row + lines : row - lines;
    bool inside = from >= w.top && from <= w.bottom;
    for (int col = w.left; col <= w.right; ++col)
      memory_.write16(address(col, row), inside ? memory_.read16(address(col, from)) : blank(attr));
  }
}

void Video::teletype(uint8_t ch) {
  int col = cursor_column() - 1, row = cursor_row() - 1;
  switch (ch) {
    case kBell: return;
    // Only the cursor moves; the character stays, and at column 0 nothing happens.
    case kBackspace: if (col > 0) --col; break;
    case kCarriageReturn: col = 0; break;
    case kLineFeed: ++row; break;
    default:
      // cell() counts from 1, hence the + 1 on both coordinates.
      put_cell(col, row, ch, uint8_t(cell(col + 1, row + 1) >> 8));
      if (++col >= kColumns) { col = 0; ++row; }
  }
  if (row >= kRows) {
    // Read before scrolling, which overwrites the bottom row with blanks in this attribute.
    uint8_t attr = uint8_t(cell(col + 1, kRows) >> 8);
    scroll(Direction::kUp, 1, attr, Window{});
    row = kRows - 1;
  }
  set_cursor(col, row);
}

}  // namespace emu
