// INT 31h 0200h-0205h: real-mode vectors, the client's protected-mode
// interrupt vectors and its exception handlers. A vector or handler left to
// the host reads back as the ROM stub of the host's default, so a client's
// handler can chain to it; setting that stub again gives the vector back.
#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu::int31 {
namespace {

void get_real_vector(Call& c) {
  uint32_t v = c.e.m.vector(c.bl());
  c.set16(UC_X86_REG_CX, uint16_t(v >> 16));
  c.set16(UC_X86_REG_DX, uint16_t(v));
  c.ok();
}

void set_real_vector(Call& c) {
  c.e.m.set_vector(c.bl(), c.cx(), c.dx());
  c.ok();
}

// CX:(E)DX = the handler of BL (exception: 0202h, interrupt: 0204h).
void get_handler(Call& c, bool exception) {
  Dpmi& d = c.e.dpmi;
  if (exception && c.bl() >= 32) return c.fail(kInvalidValue);
  FarPtr h = exception ? d.exception_handlers[c.bl()] : d.pm_vectors[c.bl()];
  if (h.sel == 0) h = {kSelHostCode3, uint32_t(c.e.rom[exception ? kExcStubs : kPmStubs] + 4 * c.bl())};
  c.set16(UC_X86_REG_CX, h.sel);
  if (d.big)
    c.e.put(UC_X86_REG_EDX, h.off);
  else
    c.set16(UC_X86_REG_DX, uint16_t(h.off));
  c.ok();
}

// The handler of BL becomes CX:(E)DX (exception: 0203h, interrupt: 0205h).
void set_handler(Call& c, bool exception) {
  Dpmi& d = c.e.dpmi;
  if (exception && c.bl() >= 32) return c.fail(kInvalidValue);
  FarPtr h{c.cx(), d.big ? c.s.edx : c.dx()};
  int i = c.e.index_of(c.cx());
  bool code = c.cx() == kSelHostCode3 || (i >= 0 && c.e.read_descriptor(i).code());
  if (!code) return c.fail(kInvalidSelector);
  if (c.cx() == kSelHostCode3) h = FarPtr{};  // the host's own handler again
  (exception ? d.exception_handlers[c.bl()] : d.pm_vectors[c.bl()]) = h;
  c.ok();
}

void get_exception_handler(Call& c) { get_handler(c, true); }
void set_exception_handler(Call& c) { set_handler(c, true); }
void get_pm_vector(Call& c) { get_handler(c, false); }
void set_pm_vector(Call& c) { set_handler(c, false); }

const Function kTable[] = {
    {0x0200, get_real_vector},       {0x0201, set_real_vector},       {0x0202, get_exception_handler},
    {0x0203, set_exception_handler}, {0x0204, get_pm_vector},         {0x0205, set_pm_vector},
};

}  // namespace

const Area kVectors{kTable};

}  // namespace emu::cpu::int31
