/*
 * Unpacks the time from INT 21h, AH=2Ch: CH hour, CL minute, DH second, DL hundredths.
 */
#include "platform/dos.h"
#include "platform/interrupt.h"

namespace platform {

DosTime dos_time() {
  Regs r = regs_ax(0x2C00);
  intr(0x21, r);
  return {static_cast<uint8_t>(r.ecx >> 8), static_cast<uint8_t>(r.ecx), static_cast<uint8_t>(r.edx >> 8),
          static_cast<uint8_t>(r.edx)};
}

}  // namespace platform
