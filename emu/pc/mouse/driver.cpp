#include "emu/pc/mouse/driver.h"

#include <algorithm>

#include "emu/pc/bios/video.h"
#include "emu/pc/memory.h"

namespace emu {
namespace {

int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

using Handler = void (*)(MouseDriver& d, Regs& r);
struct Function {
  uint16_t ax;
  Handler handler;
};

// 00h, 21h: reset, AX=FFFFh (present) and BX the buttons.
void reset(MouseDriver& d, Regs& r) {
  d.reset();
  r.set_ax(0xFFFF);
  r.set_bx(uint16_t(d.buttons));
}

void show(MouseDriver& d, Regs&) {
  if (d.visibility < 0) ++d.visibility;
  if (d.visible()) d.draw();
}

void hide(MouseDriver& d, Regs&) {
  d.erase();
  --d.visibility;
}

// 03h: buttons in BX, position in CX, DX.
void position(MouseDriver& d, Regs& r) {
  r.set_bx(d.button_state);
  r.set_cx(uint16_t(d.x));
  r.set_dx(uint16_t(d.y));
}

void set_position(MouseDriver& d, Regs& r) { d.move(int16_t(r.cx()), int16_t(r.dx())); }

// 05h/06h: button BX (0 for one that does not exist): AX the buttons, BX
// the count since the last such request (then 0), CX, DX where it last was.
void button_info(MouseDriver& d, Regs& r, std::array<uint16_t, 3>& count, const std::array<int, 3>& px,
                 const std::array<int, 3>& py) {
  int b = r.bx() < 3 ? r.bx() : 0;
  r.set_ax(d.button_state);
  r.set_bx(count[b]);
  r.set_cx(uint16_t(px[b]));
  r.set_dx(uint16_t(py[b]));
  count[b] = 0;
}
void presses(MouseDriver& d, Regs& r) { button_info(d, r, d.press_count, d.press_x, d.press_y); }
void releases(MouseDriver& d, Regs& r) { button_info(d, r, d.release_count, d.release_x, d.release_y); }

// 07h/08h: limits from CX and DX in either order; the mouse moves inside.
void horizontal_limits(MouseDriver& d, Regs& r) {
  d.min_x = std::min<int>(int16_t(r.cx()), int16_t(r.dx()));
  d.max_x = std::max<int>(int16_t(r.cx()), int16_t(r.dx()));
  d.move(d.x, d.y);
}
void vertical_limits(MouseDriver& d, Regs& r) {
  d.min_y = std::min<int>(int16_t(r.cx()), int16_t(r.dx()));
  d.max_y = std::max<int>(int16_t(r.cx()), int16_t(r.dx()));
  d.move(d.x, d.y);
}

// 0Ah: text cursor, BX 0 software (masks in CX, DX), 1 hardware.
void text_cursor(MouseDriver& d, Regs& r) {
  d.cursor_type = r.bx();
  d.screen_mask = r.cx();
  d.cursor_mask = r.dx();
  if (d.visible()) d.draw();
}

// 0Bh: motion counters; the model's mouse moves only when told.
void motion(MouseDriver&, Regs& r) {
  r.set_cx(0);
  r.set_dx(0);
}

// 0Fh: mickey ratios; a zero ratio is ignored, as real drivers do.
void ratios(MouseDriver& d, Regs& r) {
  if (r.cx() == 0 || r.dx() == 0) return;
  d.ratio_h = r.cx();
  d.ratio_v = r.dx();
}

// 24h: driver version 6.26, serial mouse, IRQ 4.
void version(MouseDriver&, Regs& r) {
  r.set_bx(0x0626);
  r.set_cx(0x0204);
}

const Function kFunctions[] = {
    {0x00, reset},        {0x01, show},          {0x02, hide},           {0x03, position},
    {0x04, set_position}, {0x05, presses},       {0x06, releases},       {0x07, horizontal_limits},
    {0x08, vertical_limits}, {0x0A, text_cursor}, {0x0B, motion},        {0x0F, ratios},
    {0x21, reset},        {0x24, version},
};

}  // namespace

void MouseDriver::erase() {
  if (!drawn) return;
  memory_.write16(drawn_at, saved_cell);
  drawn = false;
}

void MouseDriver::draw() {
  erase();
  if (!visible() || cursor_type != 0) return;
  // Limits and positions a program sets may lie off the page (negative, or
  // beyond 640 x 200): the cell stays on it, at the nearest edge, as real
  // drivers keep their cursor, so no write lands outside video memory.
  int column = clamp(x / 8, 0, kColumns - 1), row = clamp(y / 8, 0, kRows - 1);
  uint32_t at = kTextVideo + 2 * (row * kColumns + column);
  saved_cell = memory_.read16(at);
  memory_.write16(at, uint16_t((saved_cell & screen_mask) ^ cursor_mask));
  drawn = true;
  drawn_at = at;
}

void MouseDriver::reset() {
  erase();
  MouseState fresh;
  fresh.present = present;
  fresh.buttons = buttons;
  fresh.calls = std::move(calls);
  fresh.calls_not_logged = calls_not_logged;
  static_cast<MouseState&>(*this) = std::move(fresh);
}

void MouseDriver::move(int new_x, int new_y) {
  x = clamp(new_x, min_x, max_x) & ~7;
  y = clamp(new_y, min_y, max_y) & ~7;
  if (drawn) draw();
}

// A press or release counts only as a change of the button: pressing a
// button already down is no new press, as a driver sees it from the mouse.
void MouseDriver::press(int button) {
  if (button_state & (1 << button)) return;
  button_state |= uint8_t(1 << button);
  ++press_count[button];
  press_x[button] = x;
  press_y[button] = y;
}

void MouseDriver::release(int button) {
  if (!(button_state & (1 << button))) return;
  button_state &= uint8_t(~(1 << button));
  ++release_count[button];
  release_x[button] = x;
  release_y[button] = y;
}

void MouseDriver::interrupt(Regs& r, int step) {
  if (!present) return;  // the bare IRET of an empty vector
  MouseCall call{r.ax(), r.bx(), r.cx(), r.dx(), 0, 0, 0, 0, step};
  for (const Function& f : kFunctions)
    if (f.ax == r.ax()) {
      f.handler(*this, r);
      break;
    }
  call.out_ax = r.ax();
  call.out_bx = r.bx();
  call.out_cx = r.cx();
  call.out_dx = r.dx();
  if (calls.size() < kMaxLoggedCalls)
    calls.push_back(call);
  else
    ++calls_not_logged;
}

}  // namespace emu
