// BSWAP, an instruction from the 486 on, written by hand: the image check
// reads the linked code, whatever produced it.
#include "platform/dos.h"
#include "platform/startup.h"

int program_main() {
  unsigned value = static_cast<unsigned>(platform::param_count());
  asm volatile("bswap %0" : "+r"(value));
  return static_cast<int>(value & 0xFF);
}
