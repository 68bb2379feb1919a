// INT 31h 0000h-000Ch: the client's LDT descriptors.
#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu::int31 {
namespace {

// What 0009h and 000Ch accept: a code or data descriptor of DPL 3, no
// reserved bit set.
bool valid_access(uint8_t access, uint8_t ext) {
  return (access & 0x10) && ((access >> 5) & 3) == 3 && !(ext & 0x20);
}

// True when the descriptor reaches a byte of the host's own tables and
// stacks (its GDT, TSS, LDT): a client with one could write itself a way to
// ring 0. Linear addresses wrap at 4 GB; an expand-down data segment covers
// what lies above its limit.
bool covers_host_tables(const Descriptor& d) {
  uint64_t first = d.base, last = uint64_t(d.base) + d.limit();
  if (!d.code() && (d.access & 0x04)) {
    first = last + 1;
    last = uint64_t(d.base) + (d.big() ? 0xFFFFFFFFu : 0xFFFFu);
    if (first > last) return false;
  }
  auto overlaps = [](uint64_t a, uint64_t b) { return a < kHostTablesEnd && b >= kGdtBase; };
  if (last <= 0xFFFFFFFFu) return overlaps(first, last);
  return overlaps(first, 0xFFFFFFFFu) || overlaps(0, last - 0x100000000u);
}

// Writes the descriptor unless it would reach the host's tables (8021h).
void store(Call& c, int i, const Descriptor& d) {
  if (covers_host_tables(d)) return c.fail(kInvalidValue);
  c.e.write_descriptor(i, d);
  c.ok();
}

// The index of the descriptor BX names, or -1 after failing the call.
int selected(Call& c) {
  int i = c.e.index_of(c.bx());
  if (i < 0) c.fail(kInvalidSelector);
  return i;
}

void allocate(Call& c) {
  if (c.cx() == 0) return c.fail(kInvalidValue);
  int first = c.e.alloc_descriptors(c.cx());
  if (first < 0) return c.fail(kDescriptorUnavailable);
  for (int i = 0; i < c.cx(); ++i) {
    Descriptor d;
    d.access = 0xF2;
    d.flags = c.e.dpmi.big ? 0x40 : 0;
    c.e.write_descriptor(first + i, d);
  }
  c.set16(UC_X86_REG_AX, c.e.selector_of(first));
  c.ok();
}

void free_one(Call& c) {
  int i = c.e.index_of(c.bx());
  bool mapped = false;
  for (const auto& [segment, sel] : c.e.dpmi.segment_selectors) mapped |= (sel & ~3) == (c.bx() & ~3);
  if (i < 0 || mapped) return c.fail(kInvalidSelector);
  c.e.free_descriptors(i, 1);
  c.ok();
  c.e.drop_freed_selectors(i, 1);
}

// One selector per real-mode segment, shared by every call for it.
void segment_to_descriptor(Call& c) {
  auto& map = c.e.dpmi.segment_selectors;
  auto found = map.find(c.bx());
  if (found == map.end()) {
    int i = c.e.alloc_descriptors(1);
    if (i < 0) return c.fail(kDescriptorUnavailable);
    Descriptor d;
    d.base = uint32_t(c.bx()) << 4;
    d.limit20 = 0xFFFF;
    d.access = 0xF2;
    c.e.write_descriptor(i, d);
    found = map.emplace(c.bx(), c.e.selector_of(i)).first;
  }
  c.set16(UC_X86_REG_AX, found->second);
  c.ok();
}

void selector_increment(Call& c) {
  c.set16(UC_X86_REG_AX, 8);
  c.ok();
}

void get_base(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  uint32_t base = c.e.read_descriptor(i).base;
  c.set16(UC_X86_REG_CX, uint16_t(base >> 16));
  c.set16(UC_X86_REG_DX, uint16_t(base));
  c.ok();
}

void set_base(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  Descriptor d = c.e.read_descriptor(i);
  d.base = (uint32_t(c.cx()) << 16) | c.dx();
  store(c, i, d);
}

void set_limit(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  uint32_t limit = (uint32_t(c.cx()) << 16) | c.dx();
  if (limit > 0xFFFFF && (limit & 0xFFF) != 0xFFF) return c.fail(kInvalidValue);
  Descriptor d = c.e.read_descriptor(i);
  d.set_limit(limit);
  store(c, i, d);
}

void set_access(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  if (!valid_access(c.cl(), c.ch())) return c.fail(kInvalidValue);
  Descriptor d = c.e.read_descriptor(i);
  d.access = c.cl();
  d.flags = c.ch() & 0xD0;
  store(c, i, d);
}

// A data descriptor over the same memory as BX's.
void data_alias(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  int alias = c.e.alloc_descriptors(1);
  if (alias < 0) return c.fail(kDescriptorUnavailable);
  Descriptor d = c.e.read_descriptor(i);
  d.access = uint8_t((d.access & 0xE0) | 0x12);
  c.e.write_descriptor(alias, d);
  c.set16(UC_X86_REG_AX, c.e.selector_of(alias));
  c.ok();
}

void get_descriptor(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  write64(c.e.m.memory, c.buffer(), c.e.read_descriptor(i).encode());
  c.ok();
}

void set_descriptor(Call& c) {
  int i = selected(c);
  if (i < 0) return;
  uint64_t raw = read64(c.e.m.memory, c.buffer());
  Descriptor d = Descriptor::decode(raw);
  if (!valid_access(d.access, d.flags) || covers_host_tables(d)) return c.fail(kInvalidValue);
  write64(c.e.m.memory, kLdtBase + uint32_t(i) * 8, raw);
  c.ok();
}

const Function kTable[] = {
    {0x0000, allocate},       {0x0001, free_one},          {0x0002, segment_to_descriptor},
    {0x0003, selector_increment}, {0x0006, get_base},      {0x0007, set_base},
    {0x0008, set_limit},      {0x0009, set_access},        {0x000A, data_alias},
    {0x000B, get_descriptor}, {0x000C, set_descriptor},
};

}  // namespace

const Area kDescriptors{kTable};

}  // namespace emu::cpu::int31
