// Protected mode: the DPMI 0.9 host (its mode switch, INT 31h, reflection
// to real mode, exception handlers) and, without it, interrupts delivered
// through a program's own IDT. runner.h lists the host's choices.
//
// Control moves as on a real host, by guest instructions in the ROM
// (rom.asm): ring 3 -> ring 0 by a call gate, ring 0 -> real mode by
// clearing PE, real mode -> ring 0 by setting it, ring 0 -> ring 3 by IRETD.
// A trip to real mode is a RealCall pushed on dpmi.calls; at each stop the
// runner reads or writes the registers the next piece of ROM code needs.
#include <algorithm>

#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

// DPMI error codes.
constexpr uint16_t kUnsupported = 0x8001;
// These go back to the client in AX with the carry flag set. The DOS memory functions 0100h to
// 0102h return the DOS allocator's own error numbers by the same route.
constexpr uint16_t kDescriptorUnavailable = 0x8011;
constexpr uint16_t kLinearMemoryUnavailable = 0x8013;
constexpr uint16_t kCallbackUnavailable = 0x8015;
constexpr uint16_t kInvalidValue = 0x8021;
constexpr uint16_t kInvalidSelector = 0x8022;
constexpr uint16_t kInvalidHandle = 0x8023;

// Vectors for which the x86 pushes an error code below the return address. A handler for one of
// them removes that extra slot before its IRET, so a frame built without it would make the handler
// return to the wrong place.
bool has_error_code(uint8_t v) { return v == 8 || (v >= 10 && v <= 14) || v == 17; }

uint64_t read64(const Memory& m, uint32_t at) { return m.read32(at) | (uint64_t(m.read32(at + 4)) << 32); }
void write64(Memory& m, uint32_t at, uint64_t v) {
  m.write32(at, uint32_t(v));
  m.write32(at + 4, uint32_t(v >> 32));
}

// Reads the real-mode call structure of INT 31h 0300h to 0302h. The dword at 0Ch is a reserved
// slot and is skipped. From 20h on the fields are words, so IP sits at 2Ah and the structure ends
// at 32h.
RealRegs read_record(const Memory& m, uint32_t at) {
  RealRegs r;
  r.edi = m.read32(at + 0x00);
  r.esi = m.read32(at + 0x04);
  r.ebp = m.read32(at + 0x08);
  r.ebx = m.read32(at + 0x10);
  r.edx = m.read32(at + 0x14);
  r.ecx = m.read32(at + 0x18);
  r.eax = m.read32(at + 0x1C);
  r.flags = m.read16(at + 0x20);
  r.es = m.read16(at + 0x22);
  r.ds = m.read16(at + 0x24);
  r.fs = m.read16(at + 0x26);
  r.gs = m.read16(at + 0x28);
  r.ip = m.read16(at + 0x2A);
  r.cs = m.read16(at + 0x2C);
  r.sp = m.read16(at + 0x2E);
  r.ss = m.read16(at + 0x30);
  return r;
}

// The record goes back with the real-mode results; CS:IP and SS:SP as given.
void write_record(Memory& m, uint32_t at, const RealRegs& r) {
  m.write32(at + 0x00, r.edi);
  m.write32(at + 0x04, r.esi);
  m.write32(at + 0x08, r.ebp);
  m.write32(at + 0x10, r.ebx);
  m.write32(at + 0x14, r.edx);
  m.write32(at + 0x18, r.ecx);
  m.write32(at + 0x1C, r.eax);
  m.write16(at + 0x20, r.flags);
  m.write16(at + 0x22, r.es);
  m.write16(at + 0x24, r.ds);
  m.write16(at + 0x26, r.fs);
  m.write16(at + 0x28, r.gs);
}

}  // namespace

// ---------------------------------------------------------------------------
// Descriptors.

void Descriptor::set_limit(uint32_t bytes) {
  // The argument is the last valid offset, not a size. Above FFFFFh the limit is counted in 4 KB
  // pages: 1FFFFFh becomes 1FFh with the granularity bit set, and the CPU reads the lost low 12
  // bits as ones.
  if (bytes > 0xFFFFF) {
    flags |= 0x80;
    limit20 = bytes >> 12;
  } else {
    // The descriptor may have been page-granular before, so the bit has to be cleared, or a small
    // limit would be scaled by 4096.
    flags &= uint8_t(~0x80);
    limit20 = bytes;
  }
}

// The hardware format splits base and limit: base bits 0-23 start at bit 16 and bits 24-31 at bit
// 56, limit bits 0-15 start at bit 0 and bits 16-19 at bit 48. The flags stay in the high nibble,
// as in byte 6 of the descriptor, so 80h is granularity and 40h is the 32-bit size bit.
Descriptor Descriptor::decode(uint64_t raw) {
  Descriptor d;
  d.base = uint32_t((raw >> 16) & 0xFFFFFF) | uint32_t(((raw >> 56) & 0xFF) << 24);
  d.limit20 = uint32_t(raw & 0xFFFF) | uint32_t(((raw >> 48) & 0xF) << 16);
  d.access = uint8_t(raw >> 40);
  d.flags = uint8_t((raw >> 48) & 0xF0);
  return d;
}

// The inverse of decode. Bits of limit20 above the twentieth are dropped, so larger limits have to
// go through set_limit first.
uint64_t Descriptor::encode() const {
  return (uint64_t(limit20) & 0xFFFF) | ((uint64_t(base) & 0xFFFFFF) << 16) | (uint64_t(access) << 40) |
         (uint64_t((limit20 >> 16) & 0xF) << 48) | (uint64_t(flags & 0xF0) << 48) | (uint64_t(base >> 24) << 56);
}

// Finds a descriptor through the CPU's current GDTR or LDTR, so it serves both the host's tables
// and those of a program with its own protected mode. Selectors 0 to 3 are null and fail. Selector
// 0Ch has bit 2 set, so it means offset 8 in the LDT and needs a table limit of at least 0Fh,
// since the limit is the last valid byte.
bool Runner::Engine::lookup(uint16_t selector, Descriptor* d, uint32_t* where) {
  if ((selector & 0xFFFC) == 0) return false;
  uc_x86_mmr table{};
  uc_reg_read(uc, (selector & 4) ? UC_X86_REG_LDTR : UC_X86_REG_GDTR, &table);
  uint32_t offset = selector & 0xFFF8u;
  if (offset + 7 > table.limit) return false;
  uint32_t at = uint32_t(table.base) + offset;
  if (d) *d = Descriptor::decode(read64(m.memory, at));
  if (where) *where = at;
  return true;
}

// A selector that leads nowhere gives base 0 and a default descriptor. Use `ok` to tell that from
// a segment that really starts at 0.
uint32_t Runner::Engine::segment_base(uint16_t selector, bool* ok, Descriptor* out) {
  Descriptor d;
  bool found = lookup(selector, &d);
  if (ok) *ok = found;
  if (out) *out = d;
  return found ? d.base : 0;
}

// First-fit search for n adjacent entries; they must be adjacent because clients reach the later
// ones by adding 8 to the first selector. It marks the entries used but writes no descriptors,
// which is left to the caller. The result is an LDT index, or -1 when no run is long enough.
int Runner::Engine::alloc_descriptors(int n) {
  for (int first = kLdtFirst; first + n <= kLdtEntries; ++first) {
    int i = 0;
    while (i < n && !dpmi.used[size_t(first + i)]) ++i;
    if (i == n) {
      for (int k = 0; k < n; ++k) dpmi.used[size_t(first + k)] = true;
      return first;
    }
    // The search goes on just past the entry in use. With n = 3, first = 20 and entry 22 taken, i
    // stops at 2, first becomes 22, and the loop's increment makes it 23.
    first += i;
  }
  return -1;
}

// Checks a selector that came from the client. GDT selectors, the entries below kLdtFirst and
// entries not in use give -1, which keeps the INT 31h functions from editing the host's own
// descriptors. The two privilege bits are ignored.
int Runner::Engine::index_of(uint16_t selector) const {
  if (!(selector & 4)) return -1;
  int index = selector >> 3;
  if (index < kLdtFirst || index >= kLdtEntries || !dpmi.used[size_t(index)]) return -1;
  return index;
}

void Runner::Engine::write_descriptor(int index, const Descriptor& d) {
  write64(m.memory, kLdtBase + uint32_t(index) * 8, d.encode());
}

Descriptor Runner::Engine::read_descriptor(int index) {
  return Descriptor::decode(read64(m.memory, kLdtBase + uint32_t(index) * 8));
}

// Rebuilds the GDT, the TSS and the GDTR image in guest memory. Both paths that send the CPU to
// kRmToPm call it first: LTR marks the TSS descriptor busy, and loading a busy one again would
// fault.
void Runner::Engine::write_gdt() {
  auto seg = [](uint32_t base, uint32_t limit, uint8_t access, uint8_t flags) {
    Descriptor d;
    d.base = base;
    d.limit20 = limit;
    d.access = access;
    d.flags = flags;
    return d.encode();
  };
  uint64_t gdt[kGdtEntries] = {};
  // The access bytes set the ring: 9Ah and 92h are ring 0 code and data, FAh is ring 3 code. The
  // two ROM code selectors share one base, so a ROM offset means the same in either ring.
  gdt[kSelHostCode0 >> 3] = seg(kRomLinear, 0xFFFF, 0x9A, 0);
  gdt[kSelHostData0 >> 3] = seg(kRing0Base, 0xFFFF, 0x92, 0);
  gdt[kSelHostCode3 >> 3] = seg(kRomLinear, 0xFFFF, 0xFA, 0);
  gdt[kSelTss >> 3] = seg(kTssBase, 0x67, 0x89, 0);             // available: LTR may load it again
  gdt[kSelLdt >> 3] = seg(kLdtBase, kLdtEntries * 8 - 1, 0x82, 0);
  // A 32-bit call gate that ring 3 may use (ECh: present, DPL 3). The upper half of its offset
  // stays zero, so the ring 0 entry has to lie in the first 64 KB of the ROM segment.
  uint32_t gate = rom[kRing0Entry];
  gdt[kSelGate3 >> 3] = (gate & 0xFFFF) | (uint64_t(kSelHostCode0) << 16) | (uint64_t(0xEC) << 40);
  // A ring 3 data segment, because the client's exception handler runs on this stack with its own
  // privilege. The 40h flag makes it a 32-bit stack, so the CPU uses the whole of ESP there.
  gdt[kSelExcStack3 >> 3] = seg(kExcStackBase, kExcStackTop - 1, 0xF2, 0x40);
  for (int i = 0; i < kGdtEntries; ++i) write64(m.memory, kGdtBase + 8u * uint32_t(i), gdt[i]);
  for (uint32_t i = 0; i < 0x68; ++i) m.memory.write8(kTssBase + i, 0);
  m.memory.write32(kTssBase + 4, kRing0Top);     // ESP0
  m.memory.write16(kTssBase + 8, kSelHostData0); // SS0
  m.memory.write16(kTssBase + 0x66, 0x68);       // no I/O bitmap
  // The six-byte operand of LGDT: a 16-bit limit, then the 32-bit base.
  m.memory.write16(rom_linear(kGdtr), kGdtEntries * 8 - 1);
  m.memory.write32(rom_linear(kGdtr) + 2, kGdtBase);
}

// ---------------------------------------------------------------------------
// Registers and control transfers.

CpuState Runner::Engine::read_state() {
  CpuState s;
  read_general(s);
  s.esp = get(UC_X86_REG_ESP);
  s.eip = get(UC_X86_REG_EIP);
  s.eflags = get(UC_X86_REG_EFLAGS);
  s.cs = uint16_t(get(UC_X86_REG_CS));
  s.ds = uint16_t(get(UC_X86_REG_DS));
  s.es = uint16_t(get(UC_X86_REG_ES));
  s.fs = uint16_t(get(UC_X86_REG_FS));
  s.gs = uint16_t(get(UC_X86_REG_GS));
  s.ss = uint16_t(get(UC_X86_REG_SS));
  return s;
}

// Changes the bits in `mask` and leaves the others alone. frame_at is 0 when the client's INT came
// straight to the host, and the live flags are the ones it will see. Otherwise a handler of the
// client passed the call on, and an IRET will soon overwrite the live flags from the stack frame,
// so the result must be written there.
void Runner::Engine::set_status(uint32_t flags, uint32_t frame_at, uint32_t mask) {
  if (frame_at) {  // the flags the client's IRET will pop
    // The flags follow the offset and CS: two dwords (8 bytes) in a 32-bit client, two words (4
    // bytes) in a 16-bit one.
    uint32_t at = frame_at + (dpmi.big ? 8 : 4);
    m.memory.write16(at, uint16_t((m.memory.read16(at) & ~mask) | (flags & mask)));
  } else {
    put(UC_X86_REG_EFLAGS, (get(UC_X86_REG_EFLAGS) & ~mask) | (flags & mask));
  }
}

// Resumes the client with register values that cannot be set from ring 3. The state is parked in
// dpmi.resume and the CPU goes through the ROM's call gate to ring 0, where kOpRing0 brings
// control to dpmi_at_ring0. Whatever the ROM code changes on the way is replaced from the parked
// state.
void Runner::Engine::resume_via_ring0(const CpuState& state) {
  dpmi.resume = state;
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kToRing0]);
}

// Begins a trip to real mode by the same call gate. The call's `client` must be filled in
// beforehand if the client is to continue, since the trip overwrites the CPU's registers.
void Runner::Engine::start_real_call(RealCall call) {
  dpmi.calls.push_back(call);
  dpmi.at_ring0 = Dpmi::AtRing0::kGoReal;
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kToRing0]);
}

// Ends the program by way of real mode, so the CPU has left protected mode when the run stops.
// dpmi_in_real recognises this kind of call and starts no real-mode code.
void Runner::Engine::pm_terminate() {
  RealCall call;
  call.kind = RealCall::kTerminate;
  start_real_call(call);
}

// The ring 0 half of both transfers. at_ring0 tells whether the CPU goes on to real mode, or
// returns to the client by a frame built here for the ROM's segment pops and IRETD.
void Runner::Engine::dpmi_at_ring0() {
  if (dpmi.at_ring0 == Dpmi::AtRing0::kGoReal) {
    put(UC_X86_REG_EIP, rom[kPm0ToReal]);
    return;
  }
  // A data selector that no longer leads anywhere becomes null, as the CPU
  // does on a return to an outer ring, rather than faulting in the host.
  auto usable = [&](uint16_t sel) -> uint16_t {
    Descriptor d;
    // Code that is not readable is refused too, since a data segment register cannot hold it.
    if (!lookup(sel, &d) || !d.present() || d.system() || (d.code() && !(d.access & 2))) return 0;
    return sel;
  };
  const CpuState& s = dpmi.resume;
  // The frame takes 28 bytes: four words for GS, FS, ES and DS, then five dwords for the IRETD to
  // an outer ring, which pops EIP, CS, EFLAGS, ESP and SS.
  uint16_t sp = kRing0Top - 28;
  uint32_t at = kRing0Base + sp;
  m.memory.write16(at + 0, usable(s.gs));
  m.memory.write16(at + 2, usable(s.fs));
  m.memory.write16(at + 4, usable(s.es));
  m.memory.write16(at + 6, usable(s.ds));
  m.memory.write32(at + 8, s.eip);
  m.memory.write32(at + 12, s.cs);
  m.memory.write32(at + 16, s.eflags);
  m.memory.write32(at + 20, s.esp);
  m.memory.write32(at + 24, s.ss);
  write_general(s);
  put(UC_X86_REG_ESP, sp);
  put(UC_X86_REG_EIP, rom[kResumeClient]);
}

// Does by hand what the CPU does for an INT: pushes flags, CS and EIP on the client's own stack
// and turns interrupts off. Two sizes are independent here: dpmi.big sets the width of the pushed
// slots, while the stack segment's own size bit decides whether ESP or only SP counts.
void Runner::Engine::enter_pm_handler(uint8_t, const FarPtr& handler) {
  CpuState s = read_state();
  Descriptor ssd;
  bool ok;
  uint32_t base = segment_base(s.ss, &ok, &ssd);
  uint32_t esp = ssd.big() ? s.esp : (s.esp & 0xFFFF);
  if (dpmi.big) {
    esp -= 12;
    m.memory.write32(base + esp, s.eip);
    m.memory.write32(base + esp + 4, s.cs);
    m.memory.write32(base + esp + 8, s.eflags);
  } else {
    esp -= 6;
    // Offsets wrap inside the 64 KB segment. With SP = 4 the three words go to FFFEh, 0000h and
    // 0002h, and SP becomes FFFEh.
    m.memory.write16(base + (esp & 0xFFFF), uint16_t(s.eip));
    m.memory.write16(base + ((esp + 2) & 0xFFFF), s.cs);
    m.memory.write16(base + ((esp + 4) & 0xFFFF), uint16_t(s.eflags));
  }
  // On a 16-bit stack the upper half of ESP belongs to the client and is kept.
  put(UC_X86_REG_ESP, ssd.big() ? esp : ((s.esp & 0xFFFF0000u) | (esp & 0xFFFF)));
  put(UC_X86_REG_EFLAGS, s.eflags & ~(kIF | kTF));  // handlers start with interrupts off
  // The ROM makes the far jump to the handler, so the CPU itself checks the selector. A bad one
  // faults while CS is still the host's, and pm_exception can report it as such.
  m.memory.write32(rom_linear(kFarSlot), handler.off);
  m.memory.write16(rom_linear(kFarSlot) + 4, handler.sel);
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kJumpFar]);
}

// ---------------------------------------------------------------------------
// The mode switch and the trips to real mode.

void Runner::Engine::dpmi_enter() {
  // The program reaches the mode switch by a far call in real mode, so its return address lies at
  // SS:SP. That address becomes the first protected-mode CS:EIP.
  uint16_t ss = uint16_t(get(UC_X86_REG_SS)), sp = uint16_t(get(UC_X86_REG_ESP));
  uint16_t ds = uint16_t(get(UC_X86_REG_DS));
  uint16_t ret_ip = m.memory.read16(linear(ss, sp)), ret_cs = m.memory.read16(linear(ss, uint16_t(sp + 2)));
  uint16_t host_data = uint16_t(get(UC_X86_REG_ES));
  // The host's real-mode stack goes into the block ES names: one that would
  // put it over the vectors or past conventional memory is refused.
  bool host_data_ok = host_data >= 0x0050 && uint32_t(host_data) + kHostParagraphs <= kArenaEnd;
  // A refusal returns by a real-mode RETF with the program's segments unchanged. A second entry
  // while a client is active is refused here too.
  if (dpmi.active || !options.dpmi || !host_data_ok) {  // still in real mode, CF set
    put(UC_X86_REG_AX, host_data_ok ? kUnsupported : kInvalidValue);
    put(UC_X86_REG_EFLAGS, get(UC_X86_REG_EFLAGS) | kCF);
    put(UC_X86_REG_EIP, rom[kRmRetf]);
    return;
  }
  // Clears what an earlier client left: descriptors in use, handlers, calls and DOS blocks. It
  // must come before the new values are stored, since it replaces the whole structure.
  dpmi_reset();
  dpmi.active = true;
  // Bit 0 of AX at entry says whether the client is a 32-bit program. It fixes the width of
  // interrupt and exception frames and whether EDI or DI addresses a buffer.
  dpmi.big = get(UC_X86_REG_EAX) & 1;
  dpmi.psp = m.dos.current_psp;
  dpmi.host_segment = host_data;
  for (uint32_t i = 0; i < uint32_t(kLdtEntries) * 8; ++i) m.memory.write8(kLdtBase + i, 0);

  // Makes one LDT descriptor for the client's starting state. FAh is readable ring 3 code, F2h
  // writable ring 3 data.
  auto make = [&](uint32_t base, uint32_t limit, uint8_t access) {
    int index = alloc_descriptors(1);
    Descriptor d;
    d.base = base;
    d.limit20 = limit;
    d.access = access;
    write_descriptor(index, d);
    return selector_of(index);
  };
  CpuState s = read_state();
  s.cs = make(uint32_t(ret_cs) << 4, 0xFFFF, 0xFA);
  s.ds = make(uint32_t(ds) << 4, 0xFFFF, 0xF2);
  // A program with SS equal to DS gets one selector for both, so they still compare equal in
  // protected mode.
  s.ss = ss == ds ? s.ds : make(uint32_t(ss) << 4, 0xFFFF, 0xF2);
  s.es = make(uint32_t(dpmi.psp) << 4, 0xFF, 0xF2);
  s.fs = s.gs = 0;
  s.eip = ret_ip;
  // Drops the four bytes of the far return address, as the RETF would have done.
  s.esp = uint16_t(sp + 4);
  // Carry clear tells the program that the switch worked. NT must be off, or the IRETD would try
  // to return to another task. IOPL 3 lets ring 3 code use CLI, STI and port instructions without
  // a fault. Bit 1 of EFLAGS is fixed at one.
  s.eflags = ((s.eflags & ~(kCF | kNT)) | kIopl3 | 2) & 0xFFFF;
  // The word at 2Ch of the PSP holds the environment's segment, which a protected-mode program
  // needs as a selector. The segment is remembered so that dpmi_reset can put it back; 0 means no
  // environment and is left alone.
  uint32_t env_field = linear(dpmi.psp, 0x2C);
  dpmi.env_segment = m.memory.read16(env_field);
  if (dpmi.env_segment) {
    uint32_t limit = 0xFFFF;
    // The limit comes from the environment's memory block if there is one: 16 paragraphs give a
    // limit of FFh.
    for (const MemoryBlock& b : m.dos.memory_blocks())
      if (b.segment == dpmi.env_segment) limit = uint32_t(b.paragraphs) * 16 - 1;
    m.memory.write16(env_field, make(uint32_t(dpmi.env_segment) << 4, limit, 0xF2));
  }
  dpmi.resume = s;
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  write_gdt();
  put(UC_X86_REG_EIP, rom[kRmToPm]);
}

void Runner::Engine::dpmi_reset() {
  // Gives the PSP its real-mode environment segment again. This has to precede the next line,
  // which erases both the segment and the PSP it belongs to.
  if (dpmi.active && dpmi.env_segment) m.memory.write16(linear(dpmi.psp, 0x2C), dpmi.env_segment);
  dpmi = Dpmi{};
}

// Runs when the ROM has just reached real mode: loads the registers for the newest call and enters
// its target. The call stays on dpmi.calls until dpmi_real_done takes it off.
void Runner::Engine::dpmi_in_real() {
  if (dpmi.calls.empty()) {
    abort("the DPMI host reached real mode with nothing to do, at " + where());
    return;
  }
  RealCall& c = dpmi.calls.back();
  if (c.kind == RealCall::kTerminate) {
    dpmi.calls.clear();
    stop = Stop::kEnded;
    uc_emu_stop(uc);
    return;
  }
  uint16_t ss = c.rm.ss, sp = c.rm.sp;
  if (ss == 0 && sp == 0) {  // the host's stack, in the client's host data block
    // The stack starts at the end of the host data block and grows down through it.
    ss = dpmi.host_segment;
    sp = kHostParagraphs * 16;
  }
  put(UC_X86_REG_SS, ss);
  put(UC_X86_REG_ESP, sp);
  // Copies the client's stack parameters before the return address is pushed, so the real-mode
  // procedure finds them where a caller would have put them. Three words from SP 0200h leave SP at
  // 01FAh. The copy goes byte by byte so that each address wraps within the segment.
  if (c.copy_words) {
    sp = uint16_t(sp - 2 * c.copy_words);
    for (uint32_t i = 0; i < 2u * c.copy_words; ++i)
      m.memory.write8(linear(ss, uint16_t(sp + i)), m.memory.read8(c.copy_from + i));
    put(UC_X86_REG_ESP, sp);
  }
  put(UC_X86_REG_DS, c.rm.ds);
  put(UC_X86_REG_ES, c.rm.es);
  put(UC_X86_REG_FS, c.rm.fs);
  put(UC_X86_REG_GS, c.rm.gs);
  put(UC_X86_REG_EAX, c.rm.eax);
  put(UC_X86_REG_EBX, c.rm.ebx);
  put(UC_X86_REG_ECX, c.rm.ecx);
  put(UC_X86_REG_EDX, c.rm.edx);
  put(UC_X86_REG_ESI, c.rm.esi);
  put(UC_X86_REG_EDI, c.rm.edi);
  put(UC_X86_REG_EBP, c.rm.ebp);
  uint32_t target;
  uint16_t flags = c.rm.flags;
  // A target that ends in IRET needs flags above its return address; one that ends in RETF must
  // not have them. The return address is the ROM's kRmReturn in both cases. These pushes depend on
  // SS:SP as loaded above.
  if (c.entry != RealCall::kFarCall) push16(c.rm.flags);
  push16(kRomSegment);
  push16(rom[kRmReturn]);
  if (c.entry == RealCall::kInt) {
    // The target has the form of an interrupt vector: segment in the high word, offset in the low
    // one.
    target = m.vector(c.vector);
    // An INT enters its handler with interrupts and tracing off. The flags pushed above keep their
    // original values for the IRET.
    flags = uint16_t(flags & ~(kIF | kTF));
  } else {
    target = (uint32_t(c.rm.cs) << 16) | c.rm.ip;
    if (c.entry == RealCall::kIretCall) flags = uint16_t(flags & ~(kIF | kTF));
  }
  put(UC_X86_REG_EFLAGS, flags | 2u);
  put(UC_X86_REG_CS, target >> 16);
  put(UC_X86_REG_EIP, target & 0xFFFF);
}

// The return leg of a real-mode trip: takes the finished call off the stack, collects the
// real-mode registers, merges the results into the saved client state and starts the switch back
// to protected mode.
void Runner::Engine::dpmi_real_done() {
  if (dpmi.calls.empty()) {
    abort("a real-mode return for protected mode with no call under way, at " + where());
    return;
  }
  RealCall c = dpmi.calls.back();
  dpmi.calls.pop_back();
  // Starting from the call's own registers keeps CS:IP and SS:SP as the client gave them, for
  // those are not read back from the CPU.
  RealRegs out = c.rm;
  read_general(out);
  out.flags = uint16_t(get(UC_X86_REG_EFLAGS));
  out.ds = uint16_t(get(UC_X86_REG_DS));
  out.es = uint16_t(get(UC_X86_REG_ES));
  out.fs = uint16_t(get(UC_X86_REG_FS));
  out.gs = uint16_t(get(UC_X86_REG_GS));
  CpuState s = c.client;
  uint32_t flags = 0, mask = 0;
  // A reflected interrupt hands its general registers and status flags to the client. The segment
  // registers are not passed on, because real-mode segments are no selectors. For a simulated call
  // the results go to the client's record, its registers stay as they were, and carry is cleared
  // to report success.
  if (c.kind == RealCall::kReflect) {
    s.eax = out.eax;
    s.ebx = out.ebx;
    s.ecx = out.ecx;
    s.edx = out.edx;
    s.esi = out.esi;
    s.edi = out.edi;
    s.ebp = out.ebp;
    flags = out.flags;
    mask = kStatusFlags;
  } else {
    write_record(m.memory, c.record, out);
    mask = kCF;
  }
  // The same choice as in set_status, but made on the saved state: the CPU's live flags here are
  // still those of real mode.
  if (c.flags_at) {
    uint32_t at = c.flags_at + (dpmi.big ? 8 : 4);
    m.memory.write16(at, uint16_t((m.memory.read16(at) & ~mask) | (flags & mask)));
  } else {
    s.eflags = (s.eflags & ~mask) | (flags & mask);
  }
  dpmi.resume = s;
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  write_gdt();
  put(UC_X86_REG_EIP, rom[kRmToPm]);
}

// ---------------------------------------------------------------------------
// Interrupts in protected mode.

void Runner::Engine::pm_interrupt(uint8_t vector, bool software) {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  uint32_t eip = get(UC_X86_REG_EIP);
  if (software && vector == kHostVector && (cs == kSelHostCode0 || cs == kSelHostCode3)) {
    // EIP is already past the INT instruction, so it points at the request byte that the ROM keeps
    // behind it.
    pm_host_op(m.memory.read8(kRomLinear + eip), eip);
    return;
  }
  if (!software) {
    pm_exception(vector);
    return;
  }
  // A zero selector means that the client has installed no handler, so the host serves the
  // interrupt directly and no stack frame exists (frame_at 0).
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
      // Each stub carries its vector in the byte after the request code.
      uint8_t vector = m.memory.read8(kRomLinear + eip + 1);
      Descriptor ssd;
      uint32_t base = segment_base(uint16_t(get(UC_X86_REG_SS)), nullptr, &ssd);
      uint32_t esp = get(UC_X86_REG_ESP);
      // The client's handler jumped here with the interrupt frame on top of the stack. Results in
      // the flags must go into that frame.
      uint32_t frame_at = base + (ssd.big() ? esp : (esp & 0xFFFF));
      // This must come before serve_pm. A real-mode trip saves the client's registers, and the
      // saved EIP has to point at the IRET already, or the client would resume in the middle of
      // the stub.
      put(UC_X86_REG_EIP, rom[dpmi.big ? kIret32 : kIret16]);
      serve_pm(vector, frame_at);
      return;
    }
    case kOpExcDefault:
    case kOpExcReturn: {
      // The exception frame on the locked stack, after the return address
      // (kOpExcDefault) or with it popped (kOpExcReturn).
      uint32_t at = kExcStackBase + (get(UC_X86_REG_ESP) & 0xFFFF);
      uint32_t w = dpmi.big ? 4 : 2;
      // Skips the return offset and selector, so that field 0 is the error code in both cases,
      // followed by EIP, CS, flags, ESP and SS. In a 32-bit client that is 8 bytes.
      if (op == kOpExcDefault) at += 2 * w;
      auto field = [&](int i) { return dpmi.big ? m.memory.read32(at + w * uint32_t(i)) : m.memory.read16(at + w * uint32_t(i)); };
      // The general and data segment registers are taken as the handler left them. The rest comes
      // from the frame, which the handler may have edited to resume elsewhere.
      CpuState s = read_state();
      s.eip = field(1);
      s.cs = uint16_t(field(2));
      s.eflags = field(3);
      s.esp = field(4);
      s.ss = uint16_t(field(5));
      if (op == kOpExcDefault) {
        uint8_t vector = m.memory.read8(kRomLinear + eip + 1);
        abort("CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ") at " + hex(s.cs, 4) +
              ":" + hex(s.eip, 8) + " in protected mode, passed on by the program's handler");
        return;
      }
      // From here on exceptions can be delivered to the client's handlers again.
      dpmi.in_exception_handler = false;
      // The frame's flags may hold any IOPL, so the field is set back to 3 to keep CLI, STI and
      // port access working.
      s.eflags = (s.eflags & ~0x3000u) | kIopl3;
      resume_via_ring0(s);
      return;
    }
    default:
      abort("unknown request to the DPMI host at " + where());
  }
}

void Runner::Engine::pm_exception(uint8_t vector) {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  if (cs == kSelHostCode0 || cs == kSelHostCode3) {  // on the way into the client
    abort("CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ") at " + where() +
          " in the DPMI host's ROM, passing control to the program (a bad selector or stack of its own)");
    return;
  }
  // One exception at a time: the frame is built at the same place on the host's stack, so a second
  // one inside a handler would overwrite the first. It ends the run with a message instead.
  // Vectors from 32 up have no exception handler slot.
  if (vector < 32 && dpmi.exception_handlers[vector].sel != 0 && !dpmi.in_exception_handler) {
    CpuState s = read_state();
    uint32_t w = dpmi.big ? 4 : 2;
    uint32_t esp = kExcStackTop - 8 * w;
    // From the lowest address up: the far return address into the ROM, the error code (passed as
    // 0), then the interrupted EIP, CS, flags, ESP and SS. The handler's RETF leads to kExcReturn,
    // and kOpExcReturn resumes from what is left of the frame.
    uint32_t values[8] = {rom[kExcReturn], kSelHostCode3, 0, s.eip, s.cs, s.eflags, s.esp, s.ss};
    for (uint32_t i = 0; i < 8; ++i) {
      if (dpmi.big)
        m.memory.write32(kExcStackBase + esp + 4 * i, values[i]);
      else
        m.memory.write16(kExcStackBase + esp + 2 * i, uint16_t(values[i]));
    }
    // The ROM loads the new stack and the handler's address from these two slots, both an offset
    // followed by a selector.
    m.memory.write32(rom_linear(kStackSlot), esp);
    m.memory.write16(rom_linear(kStackSlot) + 4, kSelExcStack3);
    const FarPtr& h = dpmi.exception_handlers[vector];
    m.memory.write32(rom_linear(kFarSlot), h.off);
    m.memory.write16(rom_linear(kFarSlot) + 4, h.sel);
    dpmi.in_exception_handler = true;
    put(UC_X86_REG_EFLAGS, s.eflags & ~(kIF | kTF));
    put(UC_X86_REG_CS, kSelHostCode3);
    put(UC_X86_REG_EIP, rom[kExcEnter]);
    return;
  }
  abort("CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ") at " + where() +
        " in protected mode");
}

// What the host does with an interrupt that no client handler keeps: it answers INT 31h and the
// mode query itself and passes the rest to real mode.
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

// Serves a protected-mode interrupt with real-mode code. The emulator's own C++ services are tried
// first and need no mode switch. DS and ES are given as the host's data segment, because the
// client's selectors mean nothing in real mode.
void Runner::Engine::reflect(uint8_t vector, uint32_t frame_at) {
  Regs r = {get(UC_X86_REG_EAX), get(UC_X86_REG_EBX), get(UC_X86_REG_ECX), get(UC_X86_REG_EDX),
            get(UC_X86_REG_ESI), get(UC_X86_REG_EDI), get(UC_X86_REG_EBP), dpmi.host_segment,
            dpmi.host_segment,   uint16_t(get(UC_X86_REG_EFLAGS))};
  if (serve_in_cpp(vector, r)) {
    write_general(r);
    set_status(r.flags, frame_at);
    // The served call may have ended the program, in which case the client must not resume.
    if (m.dos.program_end) pm_terminate();
    return;
  }
  RealCall c;
  c.kind = RealCall::kReflect;
  c.vector = vector;
  // EIP in this snapshot is past the INT, or at the stub's IRET if a handler passed the interrupt
  // on, so the client continues there with the results.
  c.client = read_state();
  c.rm.eax = r.eax;
  c.rm.ebx = r.ebx;
  c.rm.ecx = r.ecx;
  c.rm.edx = r.edx;
  c.rm.esi = r.esi;
  c.rm.edi = r.edi;
  c.rm.ebp = r.ebp;
  c.rm.flags = r.flags;
  c.rm.ds = c.rm.es = dpmi.host_segment;
  c.flags_at = frame_at;
  start_real_call(c);
}

// Segment registers that hold a selector just freed become null, as DPMI
// 1.0 hosts (and most 0.9 ones) do; the register API cannot load a null
// selector in protected mode, so the client resumes through ring 0.
void Runner::Engine::drop_freed_selectors(int first, int count) {
  // The snapshot is taken after the caller has set AX and the flags, so a resume through ring 0
  // carries those results along. If no segment register holds a freed selector, the client simply
  // runs on.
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

// ---------------------------------------------------------------------------
// INT 31h.

void Runner::Engine::dpmi_function(uint32_t frame_at) {
  // Dispatches INT 31h by AX. Most functions finish through `ok` or `fail`, which clear or set
  // carry where the client will look for it. The state read here is a snapshot, so a register
  // changed later does not show in `s`.
  CpuState s = read_state();
  uint16_t ax = uint16_t(s.eax), bx = uint16_t(s.ebx), cx = uint16_t(s.ecx), dx = uint16_t(s.edx);
  uint8_t bl = uint8_t(s.ebx), cl = uint8_t(s.ecx), ch = uint8_t(s.ecx >> 8);
  auto set16 = [&](int reg, uint16_t v) { put(reg, v); };
  auto ok = [&] { set_status(0, frame_at, kCF); };
  auto fail = [&](uint16_t code) {
    set16(UC_X86_REG_AX, code);
    set_status(kCF, frame_at, kCF);
  };
  // ES:EDI for a 32-bit client, ES:DI for a 16-bit one, whose upper half of EDI may hold anything.
  auto buffer = [&] { return segment_base(s.es) + (dpmi.big ? s.edi : (s.edi & 0xFFFF)); };
  // Accepts code or data descriptors of ring 3 with the reserved flag bit clear. F2h passes; 92h
  // is refused because its privilege level is 0.
  auto valid_access = [](uint8_t access, uint8_t ext) {
    return (access & 0x10) && ((access >> 5) & 3) == 3 && !(ext & 0x20);
  };
  // The host's ROM selector is accepted because functions 0202h and 0204h hand it out for default
  // handlers, and a client must be able to put such a value back.
  auto handler_ok = [&](uint16_t sel) {
    if (sel == kSelHostCode3) return true;
    int i = index_of(sel);
    return i >= 0 && read_descriptor(i).code();
  };

  switch (ax) {
    case 0x0000: {  // allocate CX descriptors
      if (cx == 0) return fail(kInvalidValue);
      int first = alloc_descriptors(cx);
      if (first < 0) return fail(kDescriptorUnavailable);
      for (int i = 0; i < cx; ++i) {
        Descriptor d;
        d.access = 0xF2;
        d.flags = dpmi.big ? 0x40 : 0;
        write_descriptor(first + i, d);
      }
      set16(UC_X86_REG_AX, selector_of(first));
      return ok();
    }
    case 0x0001: {  // free descriptor
      int i = index_of(bx);
      bool mapped = false;
      // A selector made by function 0002h is shared by later requests for the same segment, so it
      // cannot be freed.
      for (const auto& [segment, sel] : dpmi.segment_selectors) mapped |= (sel & ~3) == (bx & ~3);
      if (i < 0 || mapped) return fail(kInvalidSelector);
      dpmi.used[size_t(i)] = false;
      write_descriptor(i, Descriptor{});
      // Carry has to be cleared first: drop_freed_selectors may resume the client from a snapshot
      // of the current registers.
      ok();
      return drop_freed_selectors(i, 1);
    }
    case 0x0002: {  // real-mode segment to descriptor, shared per segment
      auto found = dpmi.segment_selectors.find(bx);
      if (found == dpmi.segment_selectors.end()) {
        int i = alloc_descriptors(1);
        if (i < 0) return fail(kDescriptorUnavailable);
        Descriptor d;
        d.base = uint32_t(bx) << 4;
        d.limit20 = 0xFFFF;
        d.access = 0xF2;
        write_descriptor(i, d);
        // Remembered by segment, so the next request for it returns the same selector and uses no
        // new entry. Segment B800h, for example, has base B8000h.
        found = dpmi.segment_selectors.emplace(bx, selector_of(i)).first;
      }
      set16(UC_X86_REG_AX, found->second);
      return ok();
    }
    case 0x0003:
      // The step between the selectors of adjacent descriptors, which holds for the runs that
      // alloc_descriptors returns.
      set16(UC_X86_REG_AX, 8);
      return ok();
    case 0x0006: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      uint32_t base = read_descriptor(i).base;
      set16(UC_X86_REG_CX, uint16_t(base >> 16));
      set16(UC_X86_REG_DX, uint16_t(base));
      return ok();
    }
    case 0x0007: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      Descriptor d = read_descriptor(i);
      d.base = (uint32_t(cx) << 16) | dx;
      write_descriptor(i, d);
      return ok();
    }
    case 0x0008: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      uint32_t limit = (uint32_t(cx) << 16) | dx;
      // A limit above FFFFFh is stored in pages, so its low 12 bits must be ones: 1FFFFFh is
      // accepted, 100000h is not.
      if (limit > 0xFFFFF && (limit & 0xFFF) != 0xFFF) return fail(kInvalidValue);
      Descriptor d = read_descriptor(i);
      d.set_limit(limit);
      write_descriptor(i, d);
      return ok();
    }
    case 0x0009: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      if (!valid_access(cl, ch)) return fail(kInvalidValue);
      Descriptor d = read_descriptor(i);
      d.access = cl;
      // Keeps granularity, size and the available bit. The stored limit field does not change, so
      // setting granularity rescales it: 0Fh then means FFFFh.
      d.flags = ch & 0xD0;
      write_descriptor(i, d);
      return ok();
    }
    case 0x000A: {  // data alias of a descriptor
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      int alias = alloc_descriptors(1);
      if (alias < 0) return fail(kDescriptorUnavailable);
      Descriptor d = read_descriptor(i);
      // Keeps the present bit and privilege and makes the type writable data, so code access FAh
      // becomes F2h. The alias is a copy: later changes to the original do not reach it.
      d.access = uint8_t((d.access & 0xE0) | 0x12);
      write_descriptor(alias, d);
      set16(UC_X86_REG_AX, selector_of(alias));
      return ok();
    }
    case 0x000B: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      write64(m.memory, buffer(), read_descriptor(i).encode());
      return ok();
    }
    case 0x000C: {
      int i = index_of(bx);
      if (i < 0) return fail(kInvalidSelector);
      uint64_t raw = read64(m.memory, buffer());
      Descriptor d = Descriptor::decode(raw);
      // The same test as in function 0009h, so a descriptor written whole cannot get access rights
      // that would be refused there.
      if (!valid_access(d.access, d.flags)) return fail(kInvalidValue);
      write64(m.memory, kLdtBase + uint32_t(i) * 8, raw);
      return ok();
    }
    case 0x0100: {  // DOS memory: AX = segment, DX = selector
      uint16_t segment = 0, largest = 0;
      uint16_t error = m.dos.allocate(bx, m.dos.current_psp, &segment, &largest);
      if (error) {
        // On failure BX reports the largest block that could be had, in paragraphs.
        set16(UC_X86_REG_BX, largest);
        return fail(error);
      }
      // One selector for each 64 KB begun, and at least one. 1800h paragraphs need (1800h + FFFh)
      // >> 12 = 2.
      int count = std::max(1, (bx + 0xFFF) >> 12);
      int first = alloc_descriptors(count);
      if (first < 0) {
        // The DOS block must not stay allocated when there is no selector to reach it by.
        m.dos.free(segment);
        return fail(kDescriptorUnavailable);
      }
      uint32_t bytes = uint32_t(bx) * 16;
      for (int k = 0; k < count; ++k) {
        Descriptor d;
        d.base = (uint32_t(segment) << 4) + 0x10000u * uint32_t(k);
        uint32_t left = bytes - 0x10000u * uint32_t(k);
        // The first descriptor spans the whole block and the others cover 64 KB pieces of it. For
        // 1800h paragraphs (18000h bytes) the limits are 17FFFh and 7FFFh.
        d.set_limit(k == 0 ? (bytes ? bytes - 1 : 0) : std::min<uint32_t>(left, 0x10000) - 1);
        d.access = 0xF2;
        write_descriptor(first + k, d);
      }
      dpmi.dos_blocks.push_back({segment, selector_of(first), uint16_t(count)});
      set16(UC_X86_REG_AX, segment);
      set16(UC_X86_REG_DX, selector_of(first));
      return ok();
    }
    case 0x0101: {
      auto block = std::find_if(dpmi.dos_blocks.begin(), dpmi.dos_blocks.end(),
                                [&](const Dpmi::DosBlock& b) { return (b.selector & ~3) == (dx & ~3); });
      if (block == dpmi.dos_blocks.end()) return fail(kInvalidSelector);
      uint16_t error = m.dos.free(block->segment);
      if (error) return fail(error);
      // Copied out because the entry is erased before the last use of these values.
      int first = block->selector >> 3, count = block->count;
      for (int k = 0; k < count; ++k) {
        dpmi.used[size_t(first + k)] = false;
        write_descriptor(first + k, Descriptor{});
      }
      dpmi.dos_blocks.erase(block);
      ok();
      return drop_freed_selectors(first, count);
    }
    case 0x0102: {  // resize DOS memory: the selectors must stay where they are
      auto block = std::find_if(dpmi.dos_blocks.begin(), dpmi.dos_blocks.end(),
                                [&](const Dpmi::DosBlock& b) { return (b.selector & ~3) == (dx & ~3); });
      if (block == dpmi.dos_blocks.end()) return fail(kInvalidSelector);
      int first = block->selector >> 3;
      int count = std::max(1, (bx + 0xFFF) >> 12);
      // To grow, the entries right behind the block's own must be free. This is checked before DOS
      // resizes anything, so a refusal leaves both memory and selectors as they were.
      for (int k = block->count; k < count; ++k)
        if (first + k >= kLdtEntries || dpmi.used[size_t(first + k)]) return fail(kDescriptorUnavailable);
      uint16_t largest = 0;
      uint16_t error = m.dos.resize(block->segment, bx, &largest);
      if (error) {
        set16(UC_X86_REG_BX, largest);
        return fail(error);
      }
      for (int k = count; k < block->count; ++k) {
        dpmi.used[size_t(first + k)] = false;
        write_descriptor(first + k, Descriptor{});
      }
      uint32_t bytes = uint32_t(bx) * 16;
      // The kept descriptors are rewritten as well, since the first one's limit and the last one's
      // depend on the new size.
      for (int k = 0; k < count; ++k) {
        dpmi.used[size_t(first + k)] = true;
        Descriptor d;
        d.base = (uint32_t(block->segment) << 4) + 0x10000u * uint32_t(k);
        uint32_t left = bytes - 0x10000u * uint32_t(k);
        d.set_limit(k == 0 ? (bytes ? bytes - 1 : 0) : std::min<uint32_t>(left, 0x10000) - 1);
        d.access = 0xF2;
        write_descriptor(first + k, d);
      }
      block->count = uint16_t(count);
      return ok();
    }
    case 0x0200: {
      uint32_t v = m.vector(bl);
      set16(UC_X86_REG_CX, uint16_t(v >> 16));
      set16(UC_X86_REG_DX, uint16_t(v));
      return ok();
    }
    case 0x0201:
      m.set_vector(bl, cx, dx);
      return ok();
    case 0x0202:
    case 0x0204: {
      bool exception = ax == 0x0202;
      if (exception && bl >= 32) return fail(kInvalidValue);
      FarPtr h = exception ? dpmi.exception_handlers[bl] : dpmi.pm_vectors[bl];
      // With no handler of the client's installed, the answer is the ROM stub for the vector.
      // Stubs are 4 bytes apart, so vector 21h is at offset 84h from the first. A client handler
      // that chains to this address comes back to the host through pm_host_op.
      if (h.sel == 0) h = {kSelHostCode3, uint32_t(rom[exception ? kExcStubs : kPmStubs] + 4 * bl)};
      set16(UC_X86_REG_CX, h.sel);
      if (dpmi.big)
        put(UC_X86_REG_EDX, h.off);
      else
        set16(UC_X86_REG_DX, uint16_t(h.off));
      return ok();
    }
    case 0x0203:
    case 0x0205: {
      bool exception = ax == 0x0203;
      if (exception && bl >= 32) return fail(kInvalidValue);
      FarPtr h{cx, dpmi.big ? s.edx : dx};
      if (!handler_ok(cx)) return fail(kInvalidSelector);
      // Stored as empty, so that pm_interrupt and pm_exception treat the vector as having no
      // client handler.
      if (cx == kSelHostCode3) h = FarPtr{};  // the host's own handler again
      (exception ? dpmi.exception_handlers[bl] : dpmi.pm_vectors[bl]) = h;
      return ok();
    }
    case 0x0300:
    case 0x0301:
    case 0x0302: {
      uint32_t record = buffer();
      RealCall c;
      c.kind = RealCall::kSimulate;
      c.entry = ax == 0x0300 ? RealCall::kInt : ax == 0x0301 ? RealCall::kFarCall : RealCall::kIretCall;
      c.vector = bl;
      c.rm = read_record(m.memory, record);
      c.record = record;
      c.flags_at = frame_at;
      // The short way: an INT without stack parameters that the C++ services can handle needs no
      // mode switch. The record is updated as a real-mode trip would have done it, with FS and GS
      // as given.
      if (ax == 0x0300 && cx == 0) {
        Regs r = {c.rm.eax, c.rm.ebx, c.rm.ecx, c.rm.edx, c.rm.esi, c.rm.edi, c.rm.ebp, c.rm.ds, c.rm.es, c.rm.flags};
        if (serve_in_cpp(bl, r)) {
          RealRegs out = c.rm;
          out.eax = r.eax;
          out.ebx = r.ebx;
          out.ecx = r.ecx;
          out.edx = r.edx;
          out.esi = r.esi;
          out.edi = r.edi;
          out.ebp = r.ebp;
          out.ds = r.ds;
          out.es = r.es;
          out.flags = r.flags;
          write_record(m.memory, record, out);
          ok();
          if (m.dos.program_end) pm_terminate();
          return;
        }
      }
      // Parameters on the client's stack: above the interrupt frame if a
      // handler of its own passed the call on.
      Descriptor ssd;
      uint32_t ss_base = segment_base(s.ss, nullptr, &ssd);
      c.copy_words = cx;
      c.copy_from = frame_at ? frame_at + (dpmi.big ? 12 : 6) : ss_base + (ssd.big() ? s.esp : (s.esp & 0xFFFF));
      c.client = s;
      start_real_call(c);
      return;
    }
    case 0x0303:
    case 0x0304:
      return fail(kCallbackUnavailable);
    case 0x0305:  // nothing to save: the routines only return
      set16(UC_X86_REG_AX, 0);
      set16(UC_X86_REG_BX, kRomSegment);
      set16(UC_X86_REG_CX, rom[kRmRetf]);
      set16(UC_X86_REG_SI, kSelHostCode3);
      // The protected-mode routine must match the client's far call: a 32-bit call pushes 8 bytes
      // and a 16-bit one 4.
      put(UC_X86_REG_EDI, rom[dpmi.big ? kRetf32 : kRmRetf]);
      return ok();
    case 0x0400:
      // 5Ah is 90, the minor version of DPMI 0.90. CL reports a 386, and DX holds the base vectors
      // of the two interrupt controllers, 08h and 70h.
      set16(UC_X86_REG_AX, 0x005A);
      set16(UC_X86_REG_BX, 0x0003);
      put(UC_X86_REG_CL, 3);
      set16(UC_X86_REG_DX, 0x0870);
      return ok();
    case 0x0500: {
      uint32_t at = buffer();
      // The structure is first filled with FFFFFFFFh, which means "not known". The fields then set
      // to 0 report no free memory, in keeping with function 0501h, which refuses every request.
      for (uint32_t i = 0; i < 0x30; i += 4) m.memory.write32(at + i, i == 0 ? 0 : 0xFFFFFFFF);
      for (uint32_t i : {0x04u, 0x08u, 0x10u, 0x14u, 0x18u}) m.memory.write32(at + i, 0);
      return ok();
    }
    case 0x0501:
      return fail(kLinearMemoryUnavailable);
    case 0x0502:
    case 0x0503:
      // No block is ever handed out by 0501h, so no handle can be valid.
      return fail(kInvalidHandle);
    case 0x0600: case 0x0601: case 0x0602: case 0x0603: case 0x0702: case 0x0703:
      return ok();  // nothing is paged
    case 0x0604:
      set16(UC_X86_REG_BX, 0);
      set16(UC_X86_REG_CX, 0x1000);
      return ok();
    case 0x0900:
    case 0x0901:
    case 0x0902: {
      // Inside a chained call the live interrupt flag is already off, because enter_pm_handler
      // cleared it. The client's own setting is the one in the frame.
      uint32_t flags = frame_at ? m.memory.read16(frame_at + (dpmi.big ? 8 : 4)) : s.eflags;
      put(UC_X86_REG_AL, (flags & kIF) ? 1 : 0);
      // 0900h clears the flag, 0901h sets it and 0902h just reads it. AL returns the earlier
      // state, and carry is left alone.
      if (ax != 0x0902) set_status(ax == 0x0901 ? kIF : 0, frame_at, kIF);
      return;
    }
    default:
      m.note("unimplemented INT 31h AX=" + hex(ax, 4) + "h");
      return fail(kUnsupported);
  }
}

// ---------------------------------------------------------------------------
// A program's own protected mode: its IDT, as the CPU would use it.

void Runner::Engine::raw_pm_interrupt(uint8_t vector, bool software) {
  CpuState s = read_state();
  std::string what = std::string(software ? "interrupt " : "CPU exception ") + std::to_string(vector) +
                     (software ? "" : std::string(" (") + exception_name(vector) + ")") + " at " + where() +
                     " in protected mode";
  auto fail = [&](const std::string& why) { abort(what + ": " + why + "; a real PC would reset"); };
  int cpl = s.cs & 3;
  uc_x86_mmr idtr{};
  uc_reg_read(uc, UC_X86_REG_IDTR, &idtr);
  // Gates are 8 bytes long and the limit is the last valid byte, so vector 21h needs a limit of at
  // least 10Fh.
  if (uint32_t(vector) * 8 + 7 > idtr.limit) return fail("the IDT has no gate for it");
  uint64_t gate = read64(m.memory, uint32_t(idtr.base) + uint32_t(vector) * 8);
  uint8_t access = uint8_t(gate >> 40);
  // The mask includes the system bit, so code and data descriptors do not pass as gates. Types 6
  // and 7 are 16-bit gates, 0Eh and 0Fh 32-bit ones; the odd types are trap gates.
  uint8_t type = access & 0x1F;
  bool gate32 = type == 0x0E || type == 0x0F;
  if (type != 0x06 && type != 0x07 && !gate32) return fail("its IDT entry is not an interrupt or trap gate");
  if (!(access & 0x80)) return fail("its IDT gate is not present");
  // The privilege check applies to INT instructions. Exceptions pass whatever the gate's level.
  if (software && ((access >> 5) & 3) < cpl) return fail("its IDT gate's privilege is below the caller's");
  uint16_t sel = uint16_t(gate >> 16);
  uint32_t offset = uint32_t(gate & 0xFFFF) | (gate32 ? uint32_t((gate >> 48) & 0xFFFF) << 16 : 0);
  Descriptor cd;
  if (!lookup(sel, &cd) || !cd.code() || !cd.present()) return fail("its gate leads to no present code segment");
  // Staying at one privilege level means that the frame goes on the current stack and no new stack
  // is needed from a TSS.
  if (!cd.conforming() && cd.dpl() != cpl) return fail("its handler runs at another privilege level (not emulated)");
  if (!(cd.access & 0x02)) return fail("its handler's code segment is not readable (the emulator needs that)");

  Descriptor ssd;
  bool ok;
  uint32_t base = segment_base(s.ss, &ok, &ssd);
  uint32_t esp = ssd.big() ? s.esp : (s.esp & 0xFFFF);
  // The gate sets the width of a slot, the stack segment decides whether the offset wraps at 64
  // KB.
  auto push = [&](uint32_t v) {
    if (gate32) {
      esp -= 4;
      m.memory.write32(base + (ssd.big() ? esp : (esp & 0xFFFF)), v);
    } else {
      esp -= 2;
      m.memory.write16(base + (ssd.big() ? esp : (esp & 0xFFFF)), uint16_t(v));
    }
  };
  push(s.eflags);
  push(s.cs);
  push(s.eip);  // a fault returns to the faulting instruction, INT n past itself
  if (!software && has_error_code(vector)) push(0);
  // 30000h covers the resume and virtual-8086 bits. The copy pushed above still has the old flags,
  // which the handler's IRET brings back.
  uint32_t eflags = s.eflags & ~(kTF | kNT | 0x30000u);
  if (!(type & 1)) eflags &= ~kIF;  // an interrupt gate, not a trap gate
  put(UC_X86_REG_ESP, ssd.big() ? esp : ((s.esp & 0xFFFF0000u) | (esp & 0xFFFF)));
  put(UC_X86_REG_EFLAGS, eflags);
  // The CPU replaces the selector's privilege bits with the current level on the way into a
  // handler.
  uint64_t value = (sel & ~3u) | uint32_t(cpl);
  if (uc_reg_write(uc, UC_X86_REG_CS, &value) != UC_ERR_OK) return fail("the CPU refused its handler's selector");
  put(UC_X86_REG_EIP, offset);
}

}  // namespace emu::cpu
