// Interrupts and exceptions of a DPMI client: its own handlers, the host's
// services (INT 31h, INT 2Fh AX=1686h), reflection to real mode, and the
// exception handlers of INT 31h 0202h/0203h.
#include "emu/cpu/engine.h"

namespace emu::cpu {

void Runner::Engine::pm_interrupt(uint8_t vector, bool software) {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  uint32_t eip = get(UC_X86_REG_EIP);
  if (software && vector == kHostVector && (cs == kSelHostCode0 || cs == kSelHostCode3)) {
    pm_host_op(m.memory.read8(kRomLinear + eip), eip);
    return;
  }
  if (!software) {
    pm_exception(vector);
    return;
  }
  const FarPtr& handler = dpmi.pm_vectors[vector];
  if (handler.sel == 0)
    serve_pm(vector, 0);
  else
    enter_pm_handler(vector, handler);
}

void Runner::Engine::pm_host_op(uint8_t op, uint32_t eip) {
  switch (op) {
    case kOpRing0:
      dpmi_at_ring0();
      return;
    case kOpPmStub: {  // a client's handler passed the interrupt on to the host
      uint8_t vector = m.memory.read8(kRomLinear + eip + 1);
      Descriptor ssd;
      uint32_t base = segment_base(uint16_t(get(UC_X86_REG_SS)), nullptr, &ssd);
      uint32_t esp = get(UC_X86_REG_ESP);
      uint32_t frame_at = base + (ssd.big() ? esp : (esp & 0xFFFF));
      put(UC_X86_REG_EIP, rom[dpmi.big ? kIret32 : kIret16]);
      serve_pm(vector, frame_at);
      return;
    }
    case kOpExcDefault:
    case kOpExcReturn:
      exception_frame_back(op, eip);
      return;
    default:
      abort("unknown request to the DPMI host at " + where());
  }
}

// The exception frame on the locked stack, after the return address
// (kOpExcDefault: the client passed the exception on, which ends the run)
// or with it popped (kOpExcReturn: the client's handler returned).
void Runner::Engine::exception_frame_back(uint8_t op, uint32_t eip) {
  uint32_t at = kExcStackBase + (get(UC_X86_REG_ESP) & 0xFFFF);
  uint32_t w = dpmi.big ? 4 : 2;
  if (op == kOpExcDefault) at += 2 * w;
  auto field = [&](int i) {
    return dpmi.big ? m.memory.read32(at + w * uint32_t(i)) : m.memory.read16(at + w * uint32_t(i));
  };
  CpuState s = read_state();
  s.eip = field(1);
  s.cs = uint16_t(field(2));
  s.eflags = field(3);
  s.esp = field(4);
  s.ss = uint16_t(field(5));
  if (op == kOpExcDefault) {
    uint8_t vector = m.memory.read8(kRomLinear + eip + 1);
    abort(fault_text(vector, false, code_address(s.cs, s.eip),
                     "protected mode, passed on by the program's handler"));
    return;
  }
  dpmi.in_exception_handler = false;
  s.eflags = (s.eflags & ~0x3000u) | kIopl3;
  resume_via_ring0(s);
}

void Runner::Engine::pm_exception(uint8_t vector) {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  if (cs == kSelHostCode0 || cs == kSelHostCode3) {  // on the way into the client
    abort(fault_text(vector, false, where(),
                     "the DPMI host's ROM, passing control to the program (a bad selector or stack of its own)"));
    return;
  }
  if (vector >= 32 || dpmi.exception_handlers[vector].sel == 0 || dpmi.in_exception_handler) {
    abort(fault_text(vector, false, where(), "protected mode"));
    return;
  }
  CpuState s = read_state();
  uint32_t w = dpmi.big ? 4 : 2;
  uint32_t esp = kExcStackTop - 8 * w;
  uint32_t values[8] = {rom[kExcReturn], kSelHostCode3, 0, s.eip, s.cs, s.eflags, s.esp, s.ss};
  for (uint32_t i = 0; i < 8; ++i) {
    if (dpmi.big)
      m.memory.write32(kExcStackBase + esp + 4 * i, values[i]);
    else
      m.memory.write16(kExcStackBase + esp + 2 * i, uint16_t(values[i]));
  }
  m.memory.write32(rom_linear(kStackSlot), esp);
  m.memory.write16(rom_linear(kStackSlot) + 4, kSelExcStack3);
  const FarPtr& h = dpmi.exception_handlers[vector];
  m.memory.write32(rom_linear(kFarSlot), h.off);
  m.memory.write16(rom_linear(kFarSlot) + 4, h.sel);
  dpmi.in_exception_handler = true;
  put(UC_X86_REG_EFLAGS, s.eflags & ~(kInterruptFlag | kTrapFlag));
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kExcEnter]);
}

void Runner::Engine::serve_pm(uint8_t vector, uint32_t frame_at) {
  if (vector == 0x31) {
    dpmi_function(frame_at);
    return;
  }
  if (vector == 0x2F && uint16_t(get(UC_X86_REG_EAX)) == 0x1686) {
    put(UC_X86_REG_AX, 0);  // in protected mode
    return;
  }
  reflect(vector, frame_at);
}

void Runner::Engine::reflect(uint8_t vector, uint32_t frame_at) {
  Regs r = read_regs();
  r.ds = r.es = dpmi.host_segment;
  if (serve_in_cpp(vector, r)) {
    write_general(r);
    merge_status(r.flags, kStatusFlags, pm_frame_flags(frame_at));
    if (m.dos.program_end) pm_terminate();
    return;
  }
  RealCall c;
  c.kind = RealCall::kReflect;
  c.vector = vector;
  c.client = read_state();
  take_regs(c.rm, r);
  c.flags_at = frame_at;
  start_real_call(c);
}

// Segment registers that hold a selector just freed become null, as DPMI
// 1.0 hosts (and most 0.9 ones) do; the register API cannot load a null
// selector in protected mode, so the client resumes through ring 0.
void Runner::Engine::drop_freed_selectors(int first, int count) {
  CpuState s = read_state();
  bool any = false;
  for (uint16_t* sel : {&s.ds, &s.es, &s.fs, &s.gs}) {
    int index = *sel >> 3;
    if ((*sel & 4) && index >= first && index < first + count) {
      *sel = 0;
      any = true;
    }
  }
  if (any) resume_via_ring0(s);
}

}  // namespace emu::cpu
