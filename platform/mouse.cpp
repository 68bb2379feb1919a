#include "platform/mouse.h"

#include "platform/interrupt.h"

namespace platform {

bool MouseFound = false;

namespace {
constexpr uint8_t kMouseVector = 0x33;

// Every request but the reset: nothing reaches the interrupt while no driver
// answered, and the registers then come back as they went in.
void mouse_call(Regs& r) {
  if (MouseFound) intr(kMouseVector, r);
}

void mouse_request(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = regs_ax(ax);
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  mouse_call(r);
}

MouseButtons buttons_of(const Regs& r) {
  return {static_cast<uint16_t>(r.ebx), static_cast<uint16_t>(r.ecx), static_cast<uint16_t>(r.edx)};
}
}  // namespace

void INITMOUSE() {
  Regs r = regs_ax(0x0000);
  intr(kMouseVector, r);
  MouseFound = static_cast<uint16_t>(r.eax) == 0xFFFF;
}

void SHOWMOUSE() { mouse_request(0x0001); }
void HIDEMOUSE() { mouse_request(0x0002); }
void SETMOUSEASCII(uint8_t ch) { mouse_request(0x000A, 0x0000, 0xFF00, ch); }
void SETMOUSESPEED(int32_t horizontal, int32_t vertical) {
  mouse_request(0x000F, 0, static_cast<uint16_t>(horizontal), static_cast<uint16_t>(vertical));
}

MouseButtons mouse_position() {
  Regs r = regs_ax(0x0003);
  mouse_call(r);
  return buttons_of(r);
}

MouseButtons mouse_releases(uint16_t button) {
  Regs r = regs_ax(0x0006);
  r.ebx = button;
  mouse_call(r);
  return buttons_of(r);
}

}  // namespace platform
