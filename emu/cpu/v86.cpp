// The V86 monitor (RunnerOptions::v86): DOS and its programs run in
// virtual-8086 mode, as under an expanded-memory manager, at IOPL 3 with
// every port open in the TSS's I/O bitmap, on the host's GDT and TSS.
//
// Unicorn runs V86 mode itself (EFLAGS.VM: real-mode addressing, SMSW shows
// PE, privileged instructions fault) and, as in real mode, hands every INT n
// to the runner: interrupts are served as real_mode.cpp serves them, and
// the register API loads segment registers V86-style. What the API cannot
// do is enter or leave V86 mode, so
//   - into V86 mode: ring 0 by the ROM (rm_to_pm from real mode, vcpi_to_v86
//     from a VCPI client), then an IRETD whose frame has VM set;
//   - out of it (INT 67h AX=DE0Ch): the runner clears VM through the API,
//     which leaves the CPU at ring 3 in protected mode, and sends it through
//     the host's call gate to ring 0 (as the DPMI host leaves ring 3), from
//     where the ROM loads the VCPI client's tables;
//   - every EFLAGS write of the runner keeps VM and IOPL 3 while in V86 mode
//     (Engine::put), so real_mode.cpp's frames and flags work unchanged.
// The register API cannot load SS in V86 mode (unicorn's helper gives it
// DPL 0, and with it the CPU's privilege level: POPF would then change
// IOPL), so a program or an idle wait starts with SS:SP set by an IRETD
// (enter_v86_stack), which on a fresh engine is also the memory manager's
// start, as at boot; its instructions count for nobody.
#include <vector>

#include "emu/cpu/engine.h"

namespace emu::cpu {

bool Runner::Engine::in_v86() { return options.v86 && (get(UC_X86_REG_EFLAGS) & kVirtual8086); }

const char* Runner::Engine::real_place() { return in_v86() ? "V86 mode" : "real mode"; }

void Runner::Engine::write_io_bitmap() {
  static const std::vector<uint8_t> open_ports(kIoBitmapBytes + 1, 0);
  m.memory.write(kIoBitmapBase, open_ports.data(), kIoBitmapBytes);
  m.memory.write8(kIoBitmapBase + kIoBitmapBytes, 0xFF);  // the byte the CPU may read past the map
}

// Into V86 mode, from real mode or from V86 mode itself, with SS:SP loaded
// by the CPU, at the ROM's stop entry, where the run ends; the budget and
// the counts are as they were.
void Runner::Engine::enter_v86_stack(uint16_t ss, uint16_t sp) {
  uint64_t was_executed = executed, was_counted = counted, was_spent = spent;
  v86.target = CpuState{};
  v86.target.cs = kRomSegment;
  v86.target.eip = rom[kStop];
  v86.target.ss = ss;
  v86.target.esp = sp;
  v86.target.eflags = kVirtual8086 | kIopl3 | 2;
  v86.at_ring0 = V86Monitor::AtRing0::kEnterV86;
  if (in_v86()) {
    leave_v86_for_ring0();
  } else {
    write_gdt();
    put(UC_X86_REG_CS, kRomSegment);
    put(UC_X86_REG_EIP, rom[kRmToPm]);
  }
  bool was_at_prompt = at_prompt;
  at_prompt = true;
  RunResult r = execute();
  at_prompt = was_at_prompt;
  if (r.aborted) throw RunAborted("the memory manager could not start V86 mode: " + *r.aborted);
  executed = was_executed;
  counted = was_counted;
  spent = was_spent;
}

bool Runner::Engine::monitor_request(uint8_t vector, bool software) {
  if (!options.v86 || !software || vector != kHostVector) return false;
  uint32_t at = code_linear();
  if (at < kRomLinear || at >= kGdtBase) return false;
  switch (m.memory.read8(at)) {
    case kOpRing0:
      if (v86.at_ring0 == V86Monitor::AtRing0::kNone) return false;
      monitor_at_ring0();
      return true;
    case kOpVcpi:
      vcpi_pm_call();
      return true;
    default: return false;
  }
}

void Runner::Engine::monitor_at_ring0() {
  V86Monitor::AtRing0 what = v86.at_ring0;
  v86.at_ring0 = V86Monitor::AtRing0::kNone;
  if (what == V86Monitor::AtRing0::kToClient) {
    put(UC_X86_REG_EAX, v86.client_cr3);
    put(UC_X86_REG_EIP, rom[kVcpiToClient]);
    return;
  }
  // Whatever the CPU went through in protected mode is over (engine.cpp's
  // forget_exception: unicorn would take the next fault for a double one).
  forget_exception();
  // An IRETD frame to V86 mode: EIP, CS, EFLAGS, ESP, SS, ES, DS, FS, GS.
  const CpuState& s = v86.target;
  uint32_t frame[] = {s.eip, s.cs, s.eflags, s.esp, s.ss, s.es, s.ds, s.fs, s.gs};
  uint16_t sp = uint16_t(kRing0Top - sizeof frame);
  for (uint32_t i = 0; i < 9; ++i) m.memory.write32(kRing0Base + sp + 4 * i, frame[i]);
  write_general(s);
  put(UC_X86_REG_ESP, sp);
  put(UC_X86_REG_EIP, rom[kIret32]);
}

// V86 mode to ring 0 of the monitor: VM off through the register API (the
// CPU is then at ring 3 of protected mode, on the host's GDT), then the
// host's call gate.
void Runner::Engine::leave_v86_for_ring0() {
  uint64_t eflags = (get(UC_X86_REG_EFLAGS) & ~uint64_t(kVirtual8086 | kInterruptFlag | kTrapFlag)) | kIopl3;
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kToRing0]);
}

}  // namespace emu::cpu
