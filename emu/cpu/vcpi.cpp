// The memory manager's INT 67h under the V86 monitor: the expanded-memory
// functions a program needs to find the manager, and the VCPI server
// (DE00h-DE0Ch) with the register contracts of the interface. Its choices:
//   - the manager is named EMMXXXX0 at offset 0Ah of the INT 67h vector's
//     segment (F000h, the ROM), as detection by name expects;
//   - EMS: 40h status and 46h version (4.0) succeed, 42h counts no pages;
//     any other function AH=84h (not defined); so does every DExxh function
//     without the VCPI server (RunnerOptions::vcpi false);
//   - no memory beyond the first megabyte and its 64 KB is there to give:
//     DE03h 0 free pages, DE04h fails (88h), DE05h refuses any page (8Ah);
//     DE02h the last page of the machine, 10F000h; DE06h pages 0-10Fh;
//   - DE01h fills the page table for the whole machine, 1 MB + 64 KB (110h
//     entries, 1:1, present, writable, user), and the three descriptors:
//     the server's 32-bit code (base F0000h, 64 KB, ring 0), a flat 4 GB
//     data segment, and a null one;
//   - DE0Ah: the BIOS's mappings, 08h and 70h; DE0Bh notes nothing;
//   - the protected-mode entry serves DE00h, DE02h-DE05h and DE0Ch; other
//     functions there AH=8Fh, as undefined subfunctions everywhere.
#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

constexpr uint8_t kNotDefined = 0x84;
constexpr uint8_t kNoPages = 0x88;
constexpr uint8_t kBadPage = 0x8A;
constexpr uint8_t kBadPhysicalPage = 0x8B;
constexpr uint8_t kBadSubfunction = 0x8F;
constexpr uint32_t kMachinePages = kMemorySize / 0x1000;

}  // namespace

void Runner::Engine::emm_interrupt() {
  Regs r = read_regs();
  if (r.ah() == 0xDE && options.vcpi && r.al() == 0x0C) {
    vcpi_to_protected_mode(r.esi);
    return;
  }
  if (r.ah() == 0xDE && options.vcpi) {
    vcpi_function(r, false);
  } else if (r.ah() == 0x40) {
    r.set_ah(0);
  } else if (r.ah() == 0x46) {
    r.set_ax(0x0040);
  } else if (r.ah() == 0x42) {
    r.set_ax(0);
    r.set_bx(0);
    r.set_dx(0);
  } else {
    r.set_ah(kNotDefined);
  }
  write_general(r);
}

void Runner::Engine::vcpi_function(Regs& r, bool from_pm) {
  uint8_t f = r.al();
  if (from_pm && !(f == 0 || (f >= 2 && f <= 5))) f = 0xFF;
  r.set_ah(0);
  switch (f) {
    case 0x00: r.set_bx(0x0100); return;                       // version 1.0
    case 0x01: vcpi_interface(r); return;
    case 0x02: r.edx = (kMachinePages - 1) << 12; return;
    case 0x03: r.edx = 0; return;
    case 0x04: r.set_ah(kNoPages); return;
    case 0x05: r.set_ah(kBadPage); return;
    case 0x06:
      if (r.cx() < kMachinePages)
        r.edx = uint32_t(r.cx()) << 12;
      else
        r.set_ah(kBadPhysicalPage);
      return;
    case 0x07: r.ebx = get(UC_X86_REG_CR0); return;
    case 0x08: vcpi_debug_registers(r, false); return;
    case 0x09: vcpi_debug_registers(r, true); return;
    case 0x0A:
      r.set_bx(0x08);
      r.set_cx(0x70);
      return;
    case 0x0B: return;
    default: r.set_ah(kBadSubfunction);
  }
}

void Runner::Engine::vcpi_interface(Regs& r) {
  uint32_t table = linear(r.es, r.di());
  for (uint32_t page = 0; page < kMachinePages; ++page) m.memory.write32(table + 4 * page, (page << 12) | 7);
  r.set_di(uint16_t(r.di() + 4 * kMachinePages));
  Descriptor code;
  code.base = kRomLinear;
  code.limit20 = 0xFFFF;
  code.access = 0x9A;
  code.flags = 0x40;
  Descriptor flat;
  flat.limit20 = 0xFFFFF;
  flat.access = 0x92;
  flat.flags = 0xC0;
  uint32_t gdt = linear(r.ds, r.si());
  write64(m.memory, gdt, code.encode());
  write64(m.memory, gdt + 8, flat.encode());
  write64(m.memory, gdt + 16, 0);
  r.ebx = rom[kVcpiEntry];
}

void Runner::Engine::vcpi_debug_registers(Regs& r, bool load) {
  static const int kDebug[8] = {UC_X86_REG_DR0, UC_X86_REG_DR1, UC_X86_REG_DR2, UC_X86_REG_DR3,
                                UC_X86_REG_DR4, UC_X86_REG_DR5, UC_X86_REG_DR6, UC_X86_REG_DR7};
  uint32_t at = linear(r.es, r.di());
  for (uint32_t i = 0; i < 8; ++i) {
    if (i == 4 || i == 5) continue;  // DR4 and DR5 do not exist
    if (load)
      put(kDebug[i], m.memory.read32(at + 4 * i));
    else
      m.memory.write32(at + 4 * i, get(kDebug[i]));
  }
}

// DE0Ch from V86 mode. ESI: the linear address of CR3, the linear addresses
// of the GDTR and IDTR values, LDTR, TR, and the entry CS:EIP.
void Runner::Engine::vcpi_to_protected_mode(uint32_t table) {
  v86.client_cr3 = m.memory.read32(table);
  uint32_t gdtr = m.memory.read32(table + 4), idtr = m.memory.read32(table + 8);
  for (uint32_t i = 0; i < 6; ++i) {
    m.memory.write8(rom_linear(kVcpiGdtr) + i, m.memory.read8(gdtr + i));
    m.memory.write8(rom_linear(kVcpiIdtr) + i, m.memory.read8(idtr + i));
  }
  m.memory.write16(rom_linear(kVcpiIdtr) + 6, m.memory.read16(table + 0x0C));   // LDTR
  m.memory.write16(rom_linear(kVcpiIdtr) + 8, m.memory.read16(table + 0x0E));   // TR
  m.memory.write32(rom_linear(kFarSlot), m.memory.read32(table + 0x10));
  m.memory.write16(rom_linear(kFarSlot) + 4, m.memory.read16(table + 0x14));
  v86.at_ring0 = V86Monitor::AtRing0::kToClient;
  leave_v86_for_ring0();
}

// A far call to the protected-mode entry: EIP is on the request's byte,
// the far return follows it.
void Runner::Engine::vcpi_pm_call() {
  Regs r = read_regs();
  if (r.ax() == 0xDE0C) {
    vcpi_to_v86();
    return;
  }
  if (r.ah() == 0xDE)
    vcpi_function(r, true);
  else
    r.set_ah(kNotDefined);
  write_general(r);
  put(UC_X86_REG_EIP, get(UC_X86_REG_EIP) + 1);
}

// DE0Ch from protected mode: on the client's stack, above the far call's
// return address, EIP, CS, EFLAGS (reserved), ESP, SS, ES, DS, FS, GS of
// V86 mode, which it enters with interrupts off.
void Runner::Engine::vcpi_to_v86() {
  Descriptor ssd;
  uint32_t base = segment_base(uint16_t(get(UC_X86_REG_SS)), nullptr, &ssd);
  uint32_t esp = get(UC_X86_REG_ESP);
  uint32_t at = base + (ssd.big() ? esp : (esp & 0xFFFF)) + 8;
  auto field = [&](uint32_t i) { return m.memory.read32(at + 4 * i); };
  CpuState& s = v86.target;
  s = read_state();
  s.eip = field(0);
  s.cs = uint16_t(field(1));
  s.esp = field(3);
  s.ss = uint16_t(field(4));
  s.es = uint16_t(field(5));
  s.ds = uint16_t(field(6));
  s.fs = uint16_t(field(7));
  s.gs = uint16_t(field(8));
  s.eflags = (s.eflags & ~(kInterruptFlag | kTrapFlag | kNestedTask | 0x10000u)) | kVirtual8086 | kIopl3 | 2;
  v86.at_ring0 = V86Monitor::AtRing0::kEnterV86;
  write_gdt();
  put(UC_X86_REG_EIP, rom[kVcpiToV86]);
}

}  // namespace emu::cpu
