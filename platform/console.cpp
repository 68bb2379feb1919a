#include "platform/console.h"

#include "platform/interrupt.h"

namespace platform {
namespace {

constexpr uint8_t kVideo = 0x10, kKeyboard = 0x16;
constexpr uint32_t kBdaVideoMode = 0x449, kBdaColumns = 0x44A, kBdaRowsMinus1 = 0x484;
constexpr uint8_t kMonochromeMode = 7;

struct Console {
  int width = 80, height = 25;  // window = whole screen
  uint8_t attribute = 0x07;
  bool held_back = false;       // second byte of an extended key pending
  uint8_t held_byte = 0;
};
Console console;

struct Position {
  int column0, row0;  // from 0
};

Position bios_cursor() {
  Regs r = regs_ax(0x0300);  // BH = page 0
  intr(kVideo, r);
  return {static_cast<int>(r.edx & 0xFF), static_cast<int>((r.edx >> 8) & 0xFF)};
}

void bios_set_cursor(Position p) {
  Regs r = regs_ax(0x0200);
  r.edx = static_cast<uint32_t>((p.row0 << 8) | p.column0);
  intr(kVideo, r);
}

void bios_put(uint8_t ch) {
  Regs r = regs_ax(static_cast<uint16_t>(0x0900 | ch));
  r.ebx = console.attribute;  // BH = page 0
  r.ecx = 1;
  intr(kVideo, r);
}

void scroll_window_up() {
  Regs r = regs_ax(0x0601);
  r.ebx = static_cast<uint32_t>(console.attribute) << 8;
  r.ecx = 0;
  r.edx = static_cast<uint32_t>(((console.height - 1) << 8) | (console.width - 1));
  intr(kVideo, r);
}

// Inlined: a call of its own would cost every program instructions.
__attribute__((always_inline)) inline uint8_t bda_byte(uint32_t at) {
  uint8_t v = 0;
  conv_read(at, &v, 1);
  return v;
}

void set_cursor_shape(uint8_t start, uint8_t end) {
  Regs r = regs_ax(0x0100);
  r.ecx = static_cast<uint32_t>((start << 8) | end);
  intr(kVideo, r);
}

// Writes bytes with the control codes acting; the BIOS cursor is moved once,
// at the end, to where the text stopped.
void write_bytes(const uint8_t* p, unsigned n) {
  Position at = bios_cursor();
  for (unsigned i = 0; i < n; ++i) {
    uint8_t c = p[i];
    switch (c) {
      case 7: {  // the BIOS teletype beeps without moving anything
        Regs r = regs_ax(0x0E07);
        intr(kVideo, r);
        continue;
      }
      case 8:
        if (at.column0 > 0) --at.column0;
        continue;
      case 13:
        at.column0 = 0;
        continue;
      case 10:
        ++at.row0;
        break;
      default:
        bios_set_cursor(at);
        bios_put(c);
        if (++at.column0 >= console.width) {
          at.column0 = 0;
          ++at.row0;
        }
    }
    if (at.row0 >= console.height) {
      scroll_window_up();
      at.row0 = console.height - 1;
    }
  }
  bios_set_cursor(at);
}

}  // namespace

void console_setup() {
  int columns = bda_byte(kBdaColumns);
  int rows = bda_byte(kBdaRowsMinus1) + 1;
  console = Console{};
  if (columns > 0) console.width = columns;
  if (rows > 1) console.height = rows;  // old BIOSes leave the byte 0
  Regs r = regs_ax(0x0800);             // cell under the cursor, page 0
  intr(kVideo, r);
  console.attribute = static_cast<uint8_t>(r.eax >> 8);
}

uint8_t text_attribute() { return console.attribute; }
int window_width() { return console.width; }
int window_height() { return console.height; }

int cursor_column() { return bios_cursor().column0 + 1; }
int cursor_row() { return bios_cursor().row0 + 1; }

void move_cursor(int column, int row) {
  if (column < 1 || column > console.width || row < 1 || row > console.height) return;
  bios_set_cursor({column - 1, row - 1});
}

void write_text(const kumel32::ShortString& text) { write_bytes(text.data(), text.length()); }

void write_text(const char* text) {
  unsigned n = 0;
  while (text[n] != '\0') ++n;
  write_bytes(reinterpret_cast<const uint8_t*>(text), n);
}

void write_line_break() {
  static const uint8_t kBreak[2] = {13, 10};
  write_bytes(kBreak, 2);
}

bool key_available() {
  if (console.held_back) return true;
  Regs r = regs_ax(0x1100);
  r.flags = 0;
  intr(kKeyboard, r);
  return (r.flags & kZeroFlag) == 0;
}

uint8_t read_key() {
  if (console.held_back) {
    console.held_back = false;
    return console.held_byte;
  }
  Regs r = regs_ax(0x1000);
  intr(kKeyboard, r);
  uint8_t ch = static_cast<uint8_t>(r.eax);
  uint8_t scan = static_cast<uint8_t>(r.eax >> 8);
  if (ch == 0 || (ch == 0xE0 && scan != 0)) {
    console.held_back = true;
    console.held_byte = scan;
    return 0;
  }
  return ch;
}

void normal_cursor() {
  if (bda_byte(kBdaVideoMode) == kMonochromeMode)
    set_cursor_shape(11, 13);
  else
    set_cursor_shape(9, 10);
}

void big_cursor() { set_cursor_shape(1, 10); }

void set_window_size(int width, int height) {
  // The screen's size as console_setup finds it, read again: console_setup
  // is in every program, so it keeps its own few instructions.
  int columns = bda_byte(kBdaColumns), rows = bda_byte(kBdaRowsMinus1) + 1;
  if (columns <= 0) columns = 80;
  if (rows <= 1) rows = 25;
  console.width = width < 1 ? 1 : (width > columns ? columns : width);
  console.height = height < 1 ? 1 : (height > rows ? rows : height);
}

}  // namespace platform

