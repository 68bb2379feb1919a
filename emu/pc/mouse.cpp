// INT 33h: a mouse driver model that behaves as real drivers do in text mode.
//
// Reset leaves the cursor hidden (visibility -1); show raises the counter to
// at most 0, hide lowers it. While shown, the software text cursor replaces
// the cell under the mouse with (cell AND screen mask) XOR cursor mask, and
// the cell comes back when the cursor is hidden or moves. Every request is
// logged with its registers in and out.
#include <algorithm>

#include "emu/pc/machine.h"

namespace emu {
namespace {

int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

}  // namespace

void Machine::mouse_erase() {
  if (!mouse.drawn) return;
  memory.write16(mouse.drawn_at, mouse.saved_cell);
  mouse.drawn = false;
}

void Machine::mouse_draw() {
  mouse_erase();
  if (!mouse.visible() || mouse.cursor_type != 0) return;
  int column = mouse.x / 8, row = mouse.y / 8;
  uint32_t at = kTextVideo + 2 * (row * kColumns + column);
  mouse.saved_cell = memory.read16(at);
  memory.write16(at, uint16_t((mouse.saved_cell & mouse.screen_mask) ^ mouse.cursor_mask));
  mouse.drawn = true;
  mouse.drawn_at = at;
}

void Machine::mouse_move(int x, int y) {
  mouse.x = clamp(x, mouse.min_x, mouse.max_x) & ~7;
  mouse.y = clamp(y, mouse.min_y, mouse.max_y) & ~7;
  if (mouse.drawn) mouse_draw();
}

void Machine::mouse_press(int button) {
  mouse.button_state |= uint8_t(1 << button);
  ++mouse.press_count[button];
  mouse.press_x[button] = mouse.x;
  mouse.press_y[button] = mouse.y;
}

void Machine::mouse_release(int button) {
  mouse.button_state &= uint8_t(~(1 << button));
  ++mouse.release_count[button];
  mouse.release_x[button] = mouse.x;
  mouse.release_y[button] = mouse.y;
}

void Machine::int33_mouse(Regs& r) {
  if (!mouse.present) return;  // the bare IRET of an empty vector
  MouseCall call{r.ax(), r.bx(), r.cx(), r.dx(), 0, 0, 0, 0, step};
  mouse_service(r);
  call.out_ax = r.ax();
  call.out_bx = r.bx();
  call.out_cx = r.cx();
  call.out_dx = r.dx();
  mouse.calls.push_back(call);
}

void Machine::mouse_service(Regs& r) {
  auto button_info = [&](std::array<uint16_t, 3>& count, std::array<int, 3>& px, std::array<int, 3>& py) {
    int b = r.bx() < 3 ? r.bx() : 0;
    r.set_ax(mouse.button_state);
    r.set_bx(count[b]);
    r.set_cx(uint16_t(px[b]));
    r.set_dx(uint16_t(py[b]));
    count[b] = 0;
  };
  switch (r.ax()) {
    case 0x00:    // reset and presence
    case 0x21: {  // software reset
      mouse_erase();
      MouseState fresh;
      fresh.present = mouse.present;
      fresh.buttons = mouse.buttons;
      fresh.calls = std::move(mouse.calls);
      mouse = std::move(fresh);
      r.set_ax(0xFFFF);
      r.set_bx(uint16_t(mouse.buttons));
      return;
    }
    case 0x01:
      if (mouse.visibility < 0) ++mouse.visibility;
      if (mouse.visible()) mouse_draw();
      return;
    case 0x02:
      mouse_erase();
      --mouse.visibility;
      return;
    case 0x03:
      r.set_bx(mouse.button_state);
      r.set_cx(uint16_t(mouse.x));
      r.set_dx(uint16_t(mouse.y));
      return;
    case 0x04:
      mouse_move(int16_t(r.cx()), int16_t(r.dx()));
      return;
    case 0x05:
      button_info(mouse.press_count, mouse.press_x, mouse.press_y);
      return;
    case 0x06:
      button_info(mouse.release_count, mouse.release_x, mouse.release_y);
      return;
    case 0x07:
      mouse.min_x = std::min<int>(int16_t(r.cx()), int16_t(r.dx()));
      mouse.max_x = std::max<int>(int16_t(r.cx()), int16_t(r.dx()));
      mouse_move(mouse.x, mouse.y);
      return;
    case 0x08:
      mouse.min_y = std::min<int>(int16_t(r.cx()), int16_t(r.dx()));
      mouse.max_y = std::max<int>(int16_t(r.cx()), int16_t(r.dx()));
      mouse_move(mouse.x, mouse.y);
      return;
    case 0x0A:  // text cursor: BX 0 software (masks in CX, DX), 1 hardware
      mouse.cursor_type = r.bx();
      mouse.screen_mask = r.cx();
      mouse.cursor_mask = r.dx();
      if (mouse.visible()) mouse_draw();
      return;
    case 0x0B:  // motion counters: the model's mouse moves only when told
      r.set_cx(0);
      r.set_dx(0);
      return;
    case 0x0F:  // mickey ratios; a zero ratio is ignored, as real drivers do
      if (r.cx() != 0 && r.dx() != 0) {
        mouse.ratio_h = r.cx();
        mouse.ratio_v = r.dx();
      }
      return;
    case 0x24:  // driver version 6.26, serial mouse, IRQ 4
      r.set_bx(0x0626);
      r.set_cx(0x0204);
      return;
    default:
      return;  // unknown functions change nothing, as on real drivers
  }
}

}  // namespace emu
