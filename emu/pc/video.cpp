// INT 10h: the BIOS video service for text mode 3 on page 0.
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;

}  // namespace

void Machine::put_cell(int column0, int row0, uint8_t ch, uint8_t attr) {
  if (column0 < 0 || column0 >= kColumns || row0 < 0 || row0 >= kRows) return;
  memory.write16(kTextVideo + 2 * (row0 * kColumns + column0), uint16_t(ch | (attr << 8)));
}

void Machine::set_cursor(int column0, int row0) {
  memory.write8(kBiosData + bda::kCursorPos, uint8_t(column0));
  memory.write8(kBiosData + bda::kCursorPos + 1, uint8_t(row0));
}

void Machine::scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kColumns) right = kColumns - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;  // 0 clears the window
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      int from = row + lines;
      uint16_t value = from <= bottom ? cell(col + 1, from + 1) : uint16_t(0x20 | (attr << 8));
      memory.write16(kTextVideo + 2 * (row * kColumns + col), value);
    }
}

void Machine::scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kColumns) right = kColumns - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  for (int row = bottom; row >= top; --row)
    for (int col = left; col <= right; ++col) {
      int from = row - lines;
      uint16_t value = from >= top ? cell(col + 1, from + 1) : uint16_t(0x20 | (attr << 8));
      memory.write16(kTextVideo + 2 * (row * kColumns + col), value);
    }
}

// Teletype output as the BIOS does it: control codes act, the cursor
// advances, the screen scrolls with the attribute of the cell at the cursor.
void Machine::teletype(uint8_t ch) {
  int col = cursor_column() - 1, row = cursor_row() - 1;
  switch (ch) {
    case kBell: return;
    case kBackspace: if (col > 0) --col; break;
    case kCarriageReturn: col = 0; break;
    case kLineFeed: ++row; break;
    default:
      put_cell(col, row, ch, uint8_t(cell(col + 1, row + 1) >> 8));
      if (++col >= kColumns) { col = 0; ++row; }
  }
  if (row >= kRows) {
    uint8_t attr = uint8_t(cell(col + 1, kRows) >> 8);
    scroll_up(1, attr, 0, 0, kRows - 1, kColumns - 1);
    row = kRows - 1;
  }
  set_cursor(col, row);
}

void Machine::int10_video(Regs& r) {
  switch (r.ah()) {
    case 0x00:  // set mode: text modes only; bit 7 keeps the screen
      memory.write8(kBiosData + bda::kVideoMode, r.al() & 0x7F);
      if (!(r.al() & 0x80)) scroll_up(0, 0x07, 0, 0, kRows - 1, kColumns - 1);
      set_cursor(0, 0);
      return;
    case 0x01:  // cursor shape: CH start line, CL end line
      memory.write8(kBiosData + bda::kCursorShape, r.cl());
      memory.write8(kBiosData + bda::kCursorShape + 1, r.ch());
      return;
    case 0x02:  // set cursor: DH row, DL column (page 0 only)
      if (r.bh() == 0) set_cursor(r.dl(), r.dh());
      return;
    case 0x03:  // get cursor and shape
      r.set_dl(uint8_t(cursor_column() - 1));
      r.set_dh(uint8_t(cursor_row() - 1));
      r.set_cl(memory.read8(kBiosData + bda::kCursorShape));
      r.set_ch(memory.read8(kBiosData + bda::kCursorShape + 1));
      return;
    case 0x05:  // select page: only page 0 exists here
      return;
    case 0x06:
      scroll_up(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      return;
    case 0x07:
      scroll_down(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      return;
    case 0x08: {  // character and attribute at the cursor
      uint16_t value = cell(cursor_column(), cursor_row());
      r.set_ax(value);
      return;
    }
    case 0x09:    // write character and attribute CX times, cursor stays
    case 0x0A: {  // write character only
      int col = cursor_column() - 1, row = cursor_row() - 1;
      for (unsigned i = 0; i < r.cx(); ++i) {
        int at = row * kColumns + col + int(i);
        if (at >= kColumns * kRows) break;
        uint8_t attr = r.ah() == 0x09 ? r.bl() : uint8_t(cell(at % kColumns + 1, at / kColumns + 1) >> 8);
        put_cell(at % kColumns, at / kColumns, r.al(), attr);
      }
      return;
    }
    case 0x0E:
      teletype(r.al());
      return;
    case 0x0F:  // current mode, columns, page
      r.set_al(memory.read8(kBiosData + bda::kVideoMode));
      r.set_ah(kColumns);
      r.set_bh(0);
      return;
    case 0x1A:  // display combination: VGA with colour display
      if (r.al() == 0) {
        r.set_al(0x1A);
        r.set_bx(0x0008);
      }
      return;
    default:
      unimplemented(0x10, r);
  }
}

}  // namespace emu
