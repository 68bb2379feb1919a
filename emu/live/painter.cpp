#include "emu/live/painter.h"

#include "emu/pc/machine.h"
#include "emu/pc/text.h"

namespace emu::live {
namespace {

// The VGA's colour bits are blue, green, red from bit 0; ANSI's red, green, blue.
int ansi_colour(int vga) { return ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2); }

std::string move_to(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string ansi_attribute(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + ansi_colour(fg & 7)) + ";" +
                  std::to_string(40 + ansi_colour(bg));
  if (attr & 0x80) s += ";5";
  return s + "m";
}

std::string Painter::update(const Machine& m) {
  std::string out = valid_ ? "" : "\x1b[0m\x1b[2J";
  int next = -1;  // the cell the terminal writes at next, when known
  int attr = -1;
  for (int i = 0; i < kColumns * kRows; ++i) {
    uint16_t cell = m.video.cell(i % kColumns + 1, i / kColumns + 1);
    if (valid_ && cell == shown_[i]) continue;
    if (i != next) out += move_to(i % kColumns + 1, i / kColumns + 1);
    if ((cell >> 8) != attr) out += ansi_attribute(uint8_t(attr = cell >> 8));
    out += cp437_to_utf8(uint8_t(cell));
    shown_[i] = cell;
    next = (i % kColumns == kColumns - 1) ? -1 : i + 1;  // no autowrap: the last column stays
  }
  valid_ = true;
  return out + "\x1b[0m" + move_to(m.video.cursor_column(), m.video.cursor_row());
}

}  // namespace emu::live
