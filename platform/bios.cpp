/*
 * Each request loads AX, raises one BIOS interrupt and narrows the returned EAX to the bytes
 * wanted; no state is kept between calls.
 */
#include "platform/bios.h"

#include "platform/interrupt.h"

namespace platform {

Cell cell_under_cursor() {
  Regs r = regs_ax(0x0800);  // BH = 0: page 0
  intr(0x10, r);
  return {static_cast<uint8_t>(r.eax), static_cast<uint8_t>(r.eax >> 8)};
}

uint8_t shift_flags() {
  Regs r = regs_ax(0x0200);
  intr(0x16, r);
  return static_cast<uint8_t>(r.eax);
}

bool store_key(uint16_t key) {
  Regs r = regs_ax(0x0500);
  r.ecx = key;
  intr(0x16, r);
  return static_cast<uint8_t>(r.eax) == 0;
}

}  // namespace platform

