// A program's own protected mode (no DPMI host): its interrupts and
// exceptions go through its IDT, as the CPU would take them there.
#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

bool has_error_code(uint8_t v) { return v == 8 || (v >= 10 && v <= 14) || v == 17; }

// Where an IDT gate leads, or why it leads nowhere the runner can follow.
struct GateTarget {
  const char* refused = nullptr;
  uint16_t selector = 0;
  uint32_t offset = 0;
  bool gate32 = false, trap = false;
};

GateTarget gate_target(Runner::Engine& e, uint8_t vector, bool software, int cpl) {
  uc_x86_mmr idtr{};
  uc_reg_read(e.uc, UC_X86_REG_IDTR, &idtr);
  if (uint32_t(vector) * 8 + 7 > idtr.limit) return {"the IDT has no gate for it"};
  uint64_t gate = read64(e.m.memory, uint32_t(idtr.base) + uint32_t(vector) * 8);
  uint8_t access = uint8_t(gate >> 40);
  uint8_t type = access & 0x1F;
  GateTarget t;
  t.gate32 = type == 0x0E || type == 0x0F;
  t.trap = type & 1;
  if (type != 0x06 && type != 0x07 && !t.gate32) return {"its IDT entry is not an interrupt or trap gate"};
  if (!(access & 0x80)) return {"its IDT gate is not present"};
  if (software && ((access >> 5) & 3) < cpl) return {"its IDT gate's privilege is below the caller's"};
  t.selector = uint16_t(gate >> 16);
  t.offset = uint32_t(gate & 0xFFFF) | (t.gate32 ? uint32_t((gate >> 48) & 0xFFFF) << 16 : 0);
  Descriptor cd;
  if (!e.lookup(t.selector, &cd) || !cd.code() || !cd.present()) return {"its gate leads to no present code segment"};
  if (!cd.conforming() && cd.dpl() != cpl) return {"its handler runs at another privilege level (not emulated)"};
  if (!(cd.access & 0x02)) return {"its handler's code segment is not readable (the emulator needs that)"};
  return t;
}

}  // namespace

void Runner::Engine::raw_pm_interrupt(uint8_t vector, bool software) {
  CpuState s = read_state();
  int cpl = s.cs & 3;
  auto fail = [&](const char* why) {
    abort(fault_text(vector, software, where(), "protected mode") + ": " + why + "; a real PC would reset");
  };
  GateTarget t = gate_target(*this, vector, software, cpl);
  if (t.refused) return fail(t.refused);

  Descriptor ssd;
  bool ok;
  uint32_t base = segment_base(s.ss, &ok, &ssd);
  uint32_t esp = ssd.big() ? s.esp : (s.esp & 0xFFFF);
  auto push = [&](uint32_t v) {
    esp -= t.gate32 ? 4 : 2;
    uint32_t at = base + (ssd.big() ? esp : (esp & 0xFFFF));
    if (t.gate32)
      m.memory.write32(at, v);
    else
      m.memory.write16(at, uint16_t(v));
  };
  push(s.eflags);
  push(s.cs);
  push(s.eip);  // a fault returns to the faulting instruction, INT n past itself
  if (!software && has_error_code(vector)) push(0);
  uint32_t eflags = s.eflags & ~(kTrapFlag | kNestedTask | 0x30000u);
  if (!t.trap) eflags &= ~kInterruptFlag;  // an interrupt gate, not a trap gate
  put(UC_X86_REG_ESP, ssd.big() ? esp : ((s.esp & 0xFFFF0000u) | (esp & 0xFFFF)));
  put(UC_X86_REG_EFLAGS, eflags);
  uint64_t value = (t.selector & ~3u) | uint32_t(cpl);
  if (uc_reg_write(uc, UC_X86_REG_CS, &value) != UC_ERR_OK) return fail("the CPU refused its handler's selector");
  put(UC_X86_REG_EIP, t.offset);
}

}  // namespace emu::cpu
