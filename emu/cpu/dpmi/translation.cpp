// INT 31h 0300h-0306h: calls into real mode with the record of
// dpmi/record.h. No real-mode callbacks (0303h/0304h fail with 8015h); no
// raw mode switch (0306h is not in the table: noted, and 8001h).
#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu::int31 {
namespace {

// 0300h (an interrupt, BL), 0301h (a far routine), 0302h (a routine that
// returns with IRET): ES:(E)DI the record, CX words from the client's stack.
void call_real_mode(Call& c, RealCall::Entry entry) {
  Runner::Engine& e = c.e;
  RealCall rc;
  rc.kind = RealCall::kSimulate;
  rc.entry = entry;
  rc.vector = c.bl();
  rc.record = c.buffer();
  e.m.memory.read(rc.record, &rc.rm, kRecordSize);
  rc.flags_at = c.frame_at;
  if (entry == RealCall::kInt && c.cx() == 0) {
    Regs r = regs_of(rc.rm);
    if (e.serve_in_cpp(c.bl(), r)) {
      take_regs(rc.rm, r);
      e.m.memory.write(rc.record, &rc.rm, kRecordResults);
      c.ok();
      if (e.m.dos.program_end) e.pm_terminate();
      return;
    }
  }
  // Parameters on the client's stack: above the interrupt frame if a
  // handler of its own passed the call on.
  Descriptor ssd;
  uint32_t ss_base = e.segment_base(c.s.ss, nullptr, &ssd);
  rc.copy_words = c.cx();
  rc.copy_from = c.frame_at ? c.frame_at + (e.dpmi.big ? 12 : 6) : ss_base + (ssd.big() ? c.s.esp : (c.s.esp & 0xFFFF));
  rc.client = c.s;
  e.start_real_call(rc);
}

void simulate_interrupt(Call& c) { call_real_mode(c, RealCall::kInt); }
void call_far(Call& c) { call_real_mode(c, RealCall::kFarCall); }
void call_iret(Call& c) { call_real_mode(c, RealCall::kIretCall); }

void no_callback(Call& c) { c.fail(kCallbackUnavailable); }

// Nothing to save: the routines handed out only return.
void state_save_routines(Call& c) {
  c.set16(UC_X86_REG_AX, 0);
  c.set16(UC_X86_REG_BX, kRomSegment);
  c.set16(UC_X86_REG_CX, c.e.rom[kRmRetf]);
  c.set16(UC_X86_REG_SI, kSelHostCode3);
  c.e.put(UC_X86_REG_EDI, c.e.rom[c.e.dpmi.big ? kRetf32 : kRmRetf]);
  c.ok();
}

const Function kTable[] = {
    {0x0300, simulate_interrupt}, {0x0301, call_far},    {0x0302, call_iret},
    {0x0303, no_callback},        {0x0304, no_callback}, {0x0305, state_save_routines},
};

}  // namespace

const Area kTranslation{kTable};

}  // namespace emu::cpu::int31
