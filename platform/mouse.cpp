#include "platform/mouse.h"

#include "platform/interrupt.h"

namespace platform {

bool MouseFound = false;

namespace {
constexpr uint8_t kMouseVector = 0x33;

// Every request but the reset: nothing reaches the interrupt while no driver
// answered. `answer` gets the registers the driver left; it is not called
// without a driver.
template <typename Answer>
void mouse_exchange(Answer answer, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  if (!MouseFound) return;
  Regs r = regs_ax(ax);
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  intr(kMouseVector, r);
  answer(r);
}

void mouse_request(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  mouse_exchange([](const Regs&) {}, ax, bx, cx, dx);
}

MouseButtons buttons_of(const Regs& r) {
  return {static_cast<uint16_t>(r.ebx), static_cast<uint16_t>(r.ecx), static_cast<uint16_t>(r.edx)};
}
}  // namespace

void INITMOUSE() {
  // Without a driver many BIOSes leave the vector at 0000:0000, and raising
  // it would jump into the vector table: that counts as no driver. Reading
  // the vector is no driver call; the reset below stays the only one.
  uint32_t vector = 0;
  conv_read(uint32_t(kMouseVector) * 4, &vector, sizeof vector);
  MouseFound = false;
  if (vector == 0) return;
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
  MouseButtons m{0, 0, 0};
  mouse_exchange([&m](const Regs& r) { m = buttons_of(r); }, 0x0003);
  return m;
}

MouseButtons mouse_releases(uint16_t button) {
  MouseButtons m{0, 0, 0};
  mouse_exchange([&m](const Regs& r) { m = buttons_of(r); }, 0x0006, button);
  return m;
}

}  // namespace platform
