// INT 10h: the BIOS video service, registers and memory in, registers and
// memory out, one row per case.
#include <gtest/gtest.h>

#include "emu/pc/machine.h"
#include "support.h"

namespace {

using test_support::Expect;
using test_support::regs;

// Checks INT 10h with a table in which each row names a case, may prepare the machine, gives the
// input registers and lists the expected registers, memory words or notes. Results are read mostly
// from guest memory, at the addresses these helpers compute, because programs may read the screen
// and the BIOS data there directly. Columns and rows count from 0 here and a cell takes two bytes,
// so column 79 of row 24 lies 2 * (24 * 80 + 79) = 3998 bytes into the text screen.
uint32_t cell_at(int column0, int row0) { return emu::kTextVideo + 2 * uint32_t(row0 * emu::kColumns + column0); }
// Takes an offset within the BIOS data area and returns the linear address that the byte and word
// checks need.
uint32_t bda(uint32_t offset) { return emu::kBiosData + offset; }

// Rows 0-2 of a window hold 'A', 'B', 'C' in columns 0-1, attribute 1Eh.
void three_rows(emu::Machine& m) {
  // Each row gets its own letter, so a scroll shows where every line went. Only two columns are
  // filled, which leaves column 2 as a blank 0x0720 cell to prove that nothing outside the window
  // moves.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col) m.video.put_cell(col, row, uint8_t('A' + row), 0x1E);
}

// A cell word has the attribute in its high byte and the character in its low byte, so 0x1E42 is
// 'B' in 1Eh. The cursor word has the row high and the column low: 0x1800 is row 24, column 0, and
// plain 78 is column 78 of row 0. A cell expected as 0x0720 is blank in the default attribute,
// which often marks a place the call must not touch.
TEST(PcVideo, FunctionsTable) {
  // The registers are given in the order AX, BX, CX, DX. For the scrolls, AL is the line count, BH
  // the attribute of opened rows, CX the top left corner and DX the bottom right, each with the
  // row in the high byte: CX 0x0000 and DX 0x0201 span rows 0-2 and columns 0-1. One line up
  // therefore turns A, B, C into B, C, blank, and one line down into blank, A, B. A null setup
  // means the case starts from the machine's initial state.
  test_support::run_rows(0x10, {
      {"00h sets the mode, clears the screen and homes the cursor",
       [](emu::Machine& m) { m.video.put_cell(5, 5, 'X', 0x1E); m.video.set_cursor(10, 3); },
       regs(0x0003), Expect().word(cell_at(5, 5), 0x0720).byte(bda(emu::bda::kVideoMode), 3)
                         .word(bda(emu::bda::kCursorPos), 0)},
      {"00h with bit 7 keeps the screen",
       [](emu::Machine& m) { m.video.put_cell(5, 5, 'X', 0x1E); },
       regs(0x0083), Expect().word(cell_at(5, 5), 0x1E58).byte(bda(emu::bda::kVideoMode), 3)},
      {"01h: CH start line, CL end line", nullptr, regs(0x0100, 0, 0x0D0E),
       Expect().word(bda(emu::bda::kCursorShape), 0x0D0E)},
      {"02h: DH row, DL column", nullptr, regs(0x0200, 0, 0, 0x050A),
       Expect().word(bda(emu::bda::kCursorPos), 0x050A)},
      {"02h on page 1 is ignored: only page 0 exists", nullptr, regs(0x0200, 0x0100, 0, 0x050A),
       Expect().word(bda(emu::bda::kCursorPos), 0)},
      {"03h: position in DX, shape in CX", [](emu::Machine& m) { m.video.set_cursor(7, 3); }, regs(0x0300),
       Expect().dx(0x0307).cx(0x0607)},
      {"06h: one line up, the opened row in BH",
       three_rows, regs(0x0601, 0x4F00, 0x0000, 0x0201),
       Expect().word(cell_at(0, 0), 0x1E42).word(cell_at(1, 1), 0x1E43).word(cell_at(0, 2), 0x4F20)
           .word(cell_at(2, 0), 0x0720)},
      {"07h: one line down",
       three_rows, regs(0x0701, 0x4F00, 0x0000, 0x0201),
       Expect().word(cell_at(0, 0), 0x4F20).word(cell_at(0, 1), 0x1E41).word(cell_at(1, 2), 0x1E42)},
      {"06h with 0 lines blanks the window", three_rows, regs(0x0600, 0x1700, 0x0000, 0x0201),
       Expect().word(cell_at(0, 0), 0x1720).word(cell_at(1, 2), 0x1720).word(cell_at(0, 3), 0x0720)},
      {"07h with more lines than the window holds blanks it", three_rows, regs(0x0709, 0x1700, 0x0000, 0x0201),
       Expect().word(cell_at(0, 1), 0x1720)},
      {"06h: a window past the screen's edge is cut there",
       [](emu::Machine& m) { m.video.put_cell(79, 24, 'Z', 0x07); }, regs(0x0601, 0x0700, 0x0000, 0xFFFF),
       Expect().word(cell_at(79, 23), 0x075A).word(cell_at(79, 24), 0x0720)},
      {"06h: an empty window (top below bottom) does nothing", three_rows, regs(0x0601, 0x4F00, 0x0200, 0x0001),
       Expect().word(cell_at(0, 0), 0x1E41).word(cell_at(0, 2), 0x1E43)},
      {"08h: character and attribute at the cursor",
       [](emu::Machine& m) { m.video.put_cell(3, 2, 'q', 0x1E); m.video.set_cursor(3, 2); }, regs(0x0800),
       Expect().ax(0x1E71)},
      {"09h: CX times with BL, the cursor stays",
       [](emu::Machine& m) { m.video.set_cursor(78, 0); }, regs(0x092A, 0x001E, 3),
       Expect().word(cell_at(78, 0), 0x1E2A).word(cell_at(0, 1), 0x1E2A).word(cell_at(1, 1), 0x0720)
           .word(bda(emu::bda::kCursorPos), 78)},
      {"09h stops at the end of the screen",
       [](emu::Machine& m) { m.video.set_cursor(79, 24); }, regs(0x092A, 0x001E, 5),
       Expect().word(cell_at(79, 24), 0x1E2A).word(cell_at(0, 0), 0x0720)},
      {"0Ah keeps each cell's attribute",
       [](emu::Machine& m) { m.video.put_cell(1, 0, ' ', 0x4F); }, regs(0x0A2B, 0x001E, 2),
       Expect().word(cell_at(0, 0), 0x072B).word(cell_at(1, 0), 0x4F2B)},
      {"0Eh writes in the cell's attribute and advances",
       [](emu::Machine& m) { m.video.put_cell(0, 0, ' ', 0x1E); }, regs(0x0E41),
       Expect().word(cell_at(0, 0), 0x1E41).word(bda(emu::bda::kCursorPos), 1)},
      {"0Eh past the last cell scrolls the screen up",
       [](emu::Machine& m) { m.video.put_cell(0, 1, 'S', 0x07); m.video.set_cursor(79, 24); }, regs(0x0E41),
       Expect().word(cell_at(0, 0), 0x0753).word(cell_at(79, 23), 0x0741).word(bda(emu::bda::kCursorPos), 0x1800)},
      {"0Eh: CR, LF and backspace move the cursor, bell does nothing",
       [](emu::Machine& m) { m.video.set_cursor(5, 2); }, regs(0x0E08),
       Expect().word(bda(emu::bda::kCursorPos), 0x0204).word(cell_at(4, 2), 0x0720)},
      {"0Fh: mode, 80 columns, page 0", nullptr, regs(0x0F00, 0x0700), Expect().ax(0x5003).bx(0x0000)},
      {"1Ah AL=0: a VGA with a colour display", nullptr, regs(0x1A00), Expect().al(0x1A).bx(0x0008)},
      {"1Ah AL=1 is not answered", nullptr, regs(0x1A01, 0x1234), Expect().ax(0x1A01).bx(0x1234)},
      {"an unknown function is noted and changes nothing", nullptr, regs(0x4F02, 0x1234),
       Expect().ax(0x4F02).bx(0x1234).note("unimplemented INT 10h AX=4F02h")},
  });
}

}  // namespace
