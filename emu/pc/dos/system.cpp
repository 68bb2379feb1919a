// INT 21h 25h, 35h (interrupt vectors) and 30h (the DOS version).
#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

// 25h: vector AL to DS:DX.
void set_vector(Machine& m, Regs& r) { m.set_vector(r.al(), r.ds, r.dx()); }

// 35h: vector AL into ES:BX.
void get_vector(Machine& m, Regs& r) {
  uint32_t v = m.vector(r.al());
  r.es = uint16_t(v >> 16);
  r.set_bx(uint16_t(v));
}

// 30h: version 5.0, no OEM number or serial.
void version(Machine&, Regs& r) {
  r.set_ax(0x0005);
  r.set_bx(0);
  r.set_cx(0);
}

const dos::Function kFunctions[] = {
    {0x25, set_vector},
    {0x30, version},
    {0x35, get_vector},
};

}  // namespace

dos::FunctionTable dos::system_functions() { return table_of(kFunctions); }

}  // namespace emu
