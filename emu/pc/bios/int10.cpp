// INT 10h: the BIOS video service for text mode 3 on page 0.
#include "emu/pc/bios/data_area.h"
#include "emu/pc/machine.h"
#include "emu/pc/services.h"

namespace emu {
namespace {

uint8_t bda_byte(Machine& m, uint32_t offset) { return m.memory.read8(kBiosData + offset); }

// 00h: text modes only; bit 7 of AL keeps the screen.
void set_mode(Machine& m, Regs& r) {
  m.memory.write8(kBiosData + bda::kVideoMode, r.al() & 0x7F);
  if (!(r.al() & 0x80)) m.video.scroll(Video::Direction::kUp, 0, 0x07, Window{});
  m.video.set_cursor(0, 0);
}

// 01h: CH start line, CL end line.
void set_cursor_shape(Machine& m, Regs& r) {
  m.memory.write8(kBiosData + bda::kCursorShape, r.cl());
  m.memory.write8(kBiosData + bda::kCursorShape + 1, r.ch());
}

// 02h: DH row, DL column; page 0 only.
void set_cursor_position(Machine& m, Regs& r) {
  if (r.bh() == 0) m.video.set_cursor(r.dl(), r.dh());
}

// 03h: position in DX, shape in CX.
void get_cursor(Machine& m, Regs& r) {
  r.set_dl(uint8_t(m.video.cursor_column() - 1));
  r.set_dh(uint8_t(m.video.cursor_row() - 1));
  r.set_cl(bda_byte(m, bda::kCursorShape));
  r.set_ch(bda_byte(m, bda::kCursorShape + 1));
}

// 05h: only page 0 exists here.
void select_page(Machine&, Regs&) {}

Window window_of(const Regs& r) { return Window{r.ch(), r.cl(), r.dh(), r.dl()}; }

// 06h/07h: AL lines, BH the attribute of the rows that open.
void scroll_up(Machine& m, Regs& r) { m.video.scroll(Video::Direction::kUp, r.al(), r.bh(), window_of(r)); }
void scroll_down(Machine& m, Regs& r) { m.video.scroll(Video::Direction::kDown, r.al(), r.bh(), window_of(r)); }

// 08h: character and attribute at the cursor.
void read_cell(Machine& m, Regs& r) { r.set_ax(m.video.cell(m.video.cursor_column(), m.video.cursor_row())); }

// 09h (BL the attribute) and 0Ah (the cell's own attribute): AL written CX
// times from the cursor on, which stays; the writes stop at the screen's end.
void write_cells(Machine& m, Regs& r) {
  int col = m.video.cursor_column() - 1, row = m.video.cursor_row() - 1;
  for (unsigned i = 0; i < r.cx(); ++i) {
    int at = row * kColumns + col + int(i);
    if (at >= kColumns * kRows) break;
    uint8_t attr = r.ah() == 0x09 ? r.bl() : uint8_t(m.video.cell(at % kColumns + 1, at / kColumns + 1) >> 8);
    m.video.put_cell(at % kColumns, at / kColumns, r.al(), attr);
  }
}

// 0Eh: AL as teletype output.
void teletype(Machine& m, Regs& r) { m.video.teletype(r.al()); }

// 0Fh: mode, columns, page.
void get_mode(Machine& m, Regs& r) {
  r.set_al(bda_byte(m, bda::kVideoMode));
  r.set_ah(kColumns);
  r.set_bh(0);
}

// 1Ah AL=0: display combination, a VGA with a colour display.
void display_combination(Machine&, Regs& r) {
  if (r.al() != 0) return;
  r.set_al(0x1A);
  r.set_bx(0x0008);
}

const ServiceFunction kFunctions[] = {
    {0x00, set_mode},        {0x01, set_cursor_shape}, {0x02, set_cursor_position}, {0x03, get_cursor},
    {0x05, select_page},     {0x06, scroll_up},        {0x07, scroll_down},         {0x08, read_cell},
    {0x09, write_cells},     {0x0A, write_cells},      {0x0E, teletype},            {0x0F, get_mode},
    {0x1A, display_combination},
};

}  // namespace

void int10_video(Machine& m, Regs& r) {
  if (!dispatch(kFunctions, r.ah(), m, r)) m.note_unimplemented(0x10, r);
}

}  // namespace emu
