// The DPMI host's control transfers: the mode switch, the ring changes and
// the trips to real mode. runner.h lists the host's choices.
//
// Control moves as on a real host, by guest instructions in the ROM
// (rom.asm): ring 3 -> ring 0 by a call gate, ring 0 -> real mode by
// clearing PE, real mode -> ring 0 by setting it, ring 0 -> ring 3 by IRETD.
// A trip to real mode is a RealCall pushed on dpmi.calls; at each stop the
// runner reads or writes the registers the next piece of ROM code needs.
#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

constexpr uint16_t kUnsupported = 0x8001;
constexpr uint16_t kInvalidValue = 0x8021;

}  // namespace

CpuState Runner::Engine::read_state() {
  CpuState s;
  read_general(s);
  each_segment([&](int reg, uint16_t& v) { v = uint16_t(get(reg)); }, s);
  s.esp = get(UC_X86_REG_ESP);
  s.eip = get(UC_X86_REG_EIP);
  s.eflags = get(UC_X86_REG_EFLAGS);
  s.cs = uint16_t(get(UC_X86_REG_CS));
  s.ss = uint16_t(get(UC_X86_REG_SS));
  return s;
}

uint32_t Runner::Engine::pm_frame_flags(uint32_t frame_at) const {
  return frame_at ? frame_at + (dpmi.big ? 8 : 4) : 0;
}

void Runner::Engine::resume_via_ring0(const CpuState& state) {
  dpmi.resume = state;
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kToRing0]);
}

void Runner::Engine::start_real_call(RealCall call) {
  dpmi.calls.push_back(call);
  dpmi.at_ring0 = Dpmi::AtRing0::kGoReal;
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kToRing0]);
}

void Runner::Engine::pm_terminate() {
  RealCall call;
  call.kind = RealCall::kTerminate;
  start_real_call(call);
}

void Runner::Engine::dpmi_at_ring0() {
  if (dpmi.at_ring0 == Dpmi::AtRing0::kGoReal) {
    put(UC_X86_REG_EIP, rom[kPm0ToReal]);
    return;
  }
  // A data selector that no longer leads anywhere becomes null, as the CPU
  // does on a return to an outer ring, rather than faulting in the host.
  auto usable = [&](uint16_t sel) -> uint16_t {
    Descriptor d;
    if (!lookup(sel, &d) || !d.present() || d.system() || (d.code() && !(d.access & 2))) return 0;
    return sel;
  };
  const CpuState& s = dpmi.resume;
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

void Runner::Engine::enter_pm_handler(uint8_t, const FarPtr& handler) {
  CpuState s = read_state();
  Descriptor ssd;
  bool ok;
  uint32_t base = segment_base(s.ss, &ok, &ssd);
  // On a 16-bit stack SP wraps inside the segment, as the CPU pushes: the
  // frame never lands below the segment's base.
  uint32_t mask = ssd.big() ? 0xFFFFFFFFu : 0xFFFFu;
  uint32_t esp = s.esp;
  auto push = [&](uint32_t v) {
    if (dpmi.big) {
      esp -= 4;
      m.memory.write16(base + (esp & mask), uint16_t(v));
      m.memory.write16(base + ((esp + 2) & mask), uint16_t(v >> 16));
    } else {
      esp -= 2;
      m.memory.write16(base + (esp & mask), uint16_t(v));
    }
  };
  push(s.eflags);
  push(s.cs);
  push(s.eip);
  put(UC_X86_REG_ESP, (s.esp & ~mask) | (esp & mask));
  put(UC_X86_REG_EFLAGS, s.eflags & ~(kInterruptFlag | kTrapFlag));  // handlers start with interrupts off
  m.memory.write32(rom_linear(kFarSlot), handler.off);
  m.memory.write16(rom_linear(kFarSlot) + 4, handler.sel);
  put(UC_X86_REG_CS, kSelHostCode3);
  put(UC_X86_REG_EIP, rom[kJumpFar]);
}

// ---------------------------------------------------------------------------
// The mode switch.

// Still in real mode, CF set, when the switch cannot be made.
bool Runner::Engine::refuse_switch(uint16_t host_data) {
  // The host's real-mode stack goes into the block ES names: one that would
  // put it over the vectors or past conventional memory is refused.
  bool host_data_ok = host_data >= 0x0050 && uint32_t(host_data) + kHostParagraphs <= kArenaEnd;
  if (!dpmi.active && options.dpmi && host_data_ok) return false;
  put(UC_X86_REG_AX, host_data_ok ? kUnsupported : kInvalidValue);
  put(UC_X86_REG_EFLAGS, get(UC_X86_REG_EFLAGS) | kCarryFlag);
  put(UC_X86_REG_EIP, rom[kRmRetf]);
  return true;
}

// The client's registers after the switch: selectors for its real-mode
// segments, the PSP and the environment (runner.h has the list).
CpuState Runner::Engine::client_after_switch(uint16_t ss, uint16_t sp, uint16_t ds) {
  auto make = [&](uint32_t base, uint32_t limit, uint8_t access) {
    int index = alloc_descriptors(1);
    Descriptor d;
    d.base = base;
    d.limit20 = limit;
    d.access = access;
    write_descriptor(index, d);
    return selector_of(index);
  };
  uint16_t ret_ip = m.memory.read16(linear(ss, sp)), ret_cs = m.memory.read16(linear(ss, uint16_t(sp + 2)));
  CpuState s = read_state();
  s.cs = make(uint32_t(ret_cs) << 4, 0xFFFF, 0xFA);
  s.ds = make(uint32_t(ds) << 4, 0xFFFF, 0xF2);
  s.ss = ss == ds ? s.ds : make(uint32_t(ss) << 4, 0xFFFF, 0xF2);
  s.es = make(uint32_t(dpmi.psp) << 4, 0xFF, 0xF2);
  s.fs = s.gs = 0;
  s.eip = ret_ip;
  s.esp = uint16_t(sp + 4);
  s.eflags = ((s.eflags & ~(kCarryFlag | kNestedTask)) | kIopl3 | 2) & 0xFFFF;
  uint32_t env_field = linear(dpmi.psp, 0x2C);
  dpmi.env_segment = m.memory.read16(env_field);
  if (dpmi.env_segment) {
    uint32_t limit = 0xFFFF;
    for (const MemoryBlock& b : m.dos.memory_blocks())
      if (b.segment == dpmi.env_segment) limit = uint32_t(b.paragraphs) * 16 - 1;
    m.memory.write16(env_field, make(uint32_t(dpmi.env_segment) << 4, limit, 0xF2));
  }
  return s;
}

void Runner::Engine::dpmi_enter() {
  uint16_t ss = uint16_t(get(UC_X86_REG_SS)), sp = uint16_t(get(UC_X86_REG_ESP));
  uint16_t ds = uint16_t(get(UC_X86_REG_DS));
  uint16_t host_data = uint16_t(get(UC_X86_REG_ES));
  if (refuse_switch(host_data)) return;
  dpmi_reset();
  dpmi.active = true;
  dpmi.big = get(UC_X86_REG_EAX) & 1;
  dpmi.psp = m.dos.current_psp;
  dpmi.host_segment = host_data;
  for (uint32_t i = 0; i < uint32_t(kLdtEntries) * 8; ++i) m.memory.write8(kLdtBase + i, 0);
  dpmi.resume = client_after_switch(ss, sp, ds);
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  write_gdt();
  put(UC_X86_REG_EIP, rom[kRmToPm]);
}

void Runner::Engine::dpmi_reset() {
  if (dpmi.active && dpmi.env_segment) m.memory.write16(linear(dpmi.psp, 0x2C), dpmi.env_segment);
  dpmi = Dpmi{};
}

// ---------------------------------------------------------------------------
// Trips to real mode.

// SS:SP for the call (the host's stack in the client's host data block when
// the record gives none), with the words copied from the client's stack.
void Runner::Engine::load_real_stack(const RealCall& c) {
  uint16_t ss = c.rm.ss, sp = c.rm.sp;
  if (ss == 0 && sp == 0) {
    ss = dpmi.host_segment;
    sp = kHostParagraphs * 16;
  }
  sp = uint16_t(sp - 2 * c.copy_words);
  for (uint32_t i = 0; i < 2u * c.copy_words; ++i)
    m.memory.write8(linear(ss, uint16_t(sp + i)), m.memory.read8(c.copy_from + i));
  put(UC_X86_REG_SS, ss);
  put(UC_X86_REG_ESP, sp);
}

// Into the vector or routine, with a frame or far return leading back to
// rm_return.
void Runner::Engine::enter_real_target(const RealCall& c) {
  uint32_t target;
  uint16_t flags = c.rm.flags;
  if (c.entry != RealCall::kFarCall) push16(c.rm.flags);
  push16(kRomSegment);
  push16(rom[kRmReturn]);
  if (c.entry == RealCall::kInt) {
    target = m.vector(c.vector);
    flags = uint16_t(flags & ~(kInterruptFlag | kTrapFlag));
  } else {
    target = (uint32_t(c.rm.cs) << 16) | c.rm.ip;
    if (c.entry == RealCall::kIretCall) flags = uint16_t(flags & ~(kInterruptFlag | kTrapFlag));
  }
  put(UC_X86_REG_EFLAGS, flags | 2u);
  put(UC_X86_REG_CS, target >> 16);
  put(UC_X86_REG_EIP, target & 0xFFFF);
}

void Runner::Engine::dpmi_in_real() {
  if (dpmi.calls.empty()) {
    abort("the DPMI host reached real mode with nothing to do, at " + where());
    return;
  }
  const RealCall& c = dpmi.calls.back();
  if (c.kind == RealCall::kTerminate) {
    dpmi.calls.clear();
    stop = Stop::kEnded;
    uc_emu_stop(uc);
    return;
  }
  load_real_stack(c);
  each_segment([&](int reg, const uint16_t& v) { put(reg, v); }, c.rm);
  write_general(c.rm);
  enter_real_target(c);
}

void Runner::Engine::dpmi_real_done() {
  if (dpmi.calls.empty()) {
    abort("a real-mode return for protected mode with no call under way, at " + where());
    return;
  }
  RealCall c = dpmi.calls.back();
  dpmi.calls.pop_back();
  RealModeRecord out = c.rm;
  read_general(out);
  each_segment([&](int reg, uint16_t& v) { v = uint16_t(get(reg)); }, out);
  out.flags = uint16_t(get(UC_X86_REG_EFLAGS));
  CpuState s = c.client;
  uint32_t flags = 0, mask = kCarryFlag;  // a simulated call: the record has the results, CF tells
  if (c.kind == RealCall::kReflect) {
    copy_general(s, out);
    flags = out.flags;
    mask = kStatusFlags;
  } else {
    m.memory.write(c.record, &out, kRecordResults);
  }
  if (c.flags_at)
    merge_status(flags, mask, pm_frame_flags(c.flags_at));
  else
    s.eflags = merge_flags(s.eflags, flags, mask);
  dpmi.resume = s;
  dpmi.at_ring0 = Dpmi::AtRing0::kResume;
  write_gdt();
  put(UC_X86_REG_EIP, rom[kRmToPm]);
}

}  // namespace emu::cpu
