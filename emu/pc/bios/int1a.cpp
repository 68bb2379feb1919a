// INT 1Ah: the BIOS time of day over the clock (clock.h).
#include "emu/pc/machine.h"
#include "emu/pc/services.h"

namespace emu {
namespace {

// 00h: ticks since midnight in CX:DX, AL the midnight flag, which the read
// clears (so DOS, reading after such a caller, misses the day, as on a PC).
void read_ticks(Machine& m, Regs& r) {
  uint32_t ticks = m.clock.read_ticks();
  r.set_cx(uint16_t(ticks >> 16));
  r.set_dx(uint16_t(ticks));
  r.set_al(m.clock.take_midnight_flag() ? 1 : 0);
}

// 01h: sets the ticks from CX:DX and clears the midnight flag.
void set_ticks(Machine& m, Regs& r) { m.clock.set_ticks((uint32_t(r.cx()) << 16) | r.dx()); }

const ServiceFunction kFunctions[] = {
    {0x00, read_ticks},
    {0x01, set_ticks},
};

}  // namespace

void int1a_clock(Machine& m, Regs& r) {
  if (!dispatch(kFunctions, r.ah(), m, r)) m.note_unimplemented(0x1A, r);
}

}  // namespace emu
