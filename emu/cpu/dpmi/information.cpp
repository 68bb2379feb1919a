// INT 31h 0400h, 0500h-0503h, 06xxh, 07xxh, 09xxh: what the host is, the
// memory beyond conventional memory (there is none on this PC), paging
// (nothing is paged) and the virtual interrupt flag.
#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu::int31 {
namespace {

// Version 0.90, a 32-bit host that reflects to real mode, a 386, PICs at
// 08h and 70h.
void version(Call& c) {
  c.set16(UC_X86_REG_AX, 0x005A);
  c.set16(UC_X86_REG_BX, 0x0003);
  c.e.put(UC_X86_REG_CL, 3);
  c.set16(UC_X86_REG_DX, 0x0870);
  c.ok();
}

// The 30h-byte record: no free pages, every figure it cannot give -1.
void free_memory(Call& c) {
  uint32_t at = c.buffer();
  for (uint32_t i = 0; i < 0x30; i += 4) c.e.m.memory.write32(at + i, i == 0 ? 0 : 0xFFFFFFFF);
  for (uint32_t i : {0x04u, 0x08u, 0x10u, 0x14u, 0x18u}) c.e.m.memory.write32(at + i, 0);
  c.ok();
}

void no_linear_memory(Call& c) { c.fail(kLinearMemoryUnavailable); }
void no_such_block(Call& c) { c.fail(kInvalidHandle); }
void nothing_paged(Call& c) { c.ok(); }

void page_size(Call& c) {
  c.set16(UC_X86_REG_BX, 0);
  c.set16(UC_X86_REG_CX, 0x1000);
  c.ok();
}

// 0900h disable, 0901h enable, 0902h get: AL = the state before; the flags
// are the ones the client's IRET will pop. CF is left as it was.
void virtual_interrupts(Call& c) {
  uint32_t word = c.e.pm_frame_flags(c.frame_at);
  uint32_t flags = word ? c.e.m.memory.read16(word) : c.s.eflags;
  c.e.put(UC_X86_REG_AL, (flags & kInterruptFlag) ? 1 : 0);
  if (c.ax() != 0x0902) c.e.merge_status(c.ax() == 0x0901 ? kInterruptFlag : 0, kInterruptFlag, word);
}

const Function kTable[] = {
    {0x0400, version},         {0x0500, free_memory},      {0x0501, no_linear_memory},
    {0x0502, no_such_block},   {0x0503, no_such_block},    {0x0600, nothing_paged},
    {0x0601, nothing_paged},   {0x0602, nothing_paged},    {0x0603, nothing_paged},
    {0x0604, page_size},       {0x0702, nothing_paged},    {0x0703, nothing_paged},
    {0x0900, virtual_interrupts}, {0x0901, virtual_interrupts}, {0x0902, virtual_interrupts},
};

}  // namespace

const Area kInformation{kTable};

}  // namespace emu::cpu::int31
