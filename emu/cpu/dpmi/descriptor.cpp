// Descriptors: their encoding, the host's GDT and TSS, and the client's
// LDT with its bookkeeping.
#include <algorithm>

#include "emu/cpu/engine.h"

namespace emu::cpu {

uint64_t read64(const Memory& m, uint32_t at) { return m.read32(at) | (uint64_t(m.read32(at + 4)) << 32); }

void write64(Memory& m, uint32_t at, uint64_t v) {
  m.write32(at, uint32_t(v));
  m.write32(at + 4, uint32_t(v >> 32));
}

// Takes the last valid offset, not a size. Above 0xFFFFF the limit is kept in 4 KB units and the
// low 12 bits are lost: 0x123456 is stored as 0x123, which the CPU reads as 0x123FFF.
void Descriptor::set_limit(uint32_t bytes) {
  if (bytes > 0xFFFFF) {
    flags |= 0x80;
    limit20 = bytes >> 12;
  } else {
    flags &= uint8_t(~0x80);
    limit20 = bytes;
  }
}

// The base is split in the raw form: 0x12345678 has 0x345678 in bits 16-39 and 0x12 in bits 56-63.
// The flags stay in the high nibble, where encode() and set_limit() expect them.
Descriptor Descriptor::decode(uint64_t raw) {
  Descriptor d;
  d.base = uint32_t((raw >> 16) & 0xFFFFFF) | uint32_t(((raw >> 56) & 0xFF) << 24);
  d.limit20 = uint32_t(raw & 0xFFFF) | uint32_t(((raw >> 48) & 0xF) << 16);
  d.access = uint8_t(raw >> 40);
  d.flags = uint8_t((raw >> 48) & 0xF0);
  return d;
}

uint64_t Descriptor::encode() const {
  return (uint64_t(limit20) & 0xFFFF) | ((uint64_t(base) & 0xFFFFFF) << 16) | (uint64_t(access) << 40) |
         (uint64_t((limit20 >> 16) & 0xF) << 48) | (uint64_t(flags & 0xF0) << 48) | (uint64_t(base >> 24) << 56);
}

bool Runner::Engine::lookup(uint16_t selector, Descriptor* d, uint32_t* where) {
  // Selectors 0 to 3 are null whatever their RPL; 4 is not, since it names entry 0 of the LDT.
  if ((selector & 0xFFFC) == 0) return false;
  uc_x86_mmr table{};
  uc_reg_read(uc, (selector & 4) ? UC_X86_REG_LDTR : UC_X86_REG_GDTR, &table);
  uint32_t offset = selector & 0xFFF8u;
  // The table limit is the offset of its last byte, so all eight bytes of the entry must lie
  // within it.
  if (offset + 7 > table.limit) return false;
  uint32_t at = uint32_t(table.base) + offset;
  if (d) *d = Descriptor::decode(read64(m.memory, at));
  if (where) *where = at;
  return true;
}

uint32_t Runner::Engine::segment_base(uint16_t selector, bool* ok, Descriptor* out) {
  Descriptor d;
  bool found = lookup(selector, &d);
  if (ok) *ok = found;
  if (out) *out = d;
  return found ? d.base : 0;
}

// First fit for n adjacent slots, or -1. The slots are only marked used; filling them is left to
// the caller.
int Runner::Engine::alloc_descriptors(int n) {
  for (int first = kLdtFirst; first + n <= kLdtEntries; ++first) {
    int i = 0;
    while (i < n && !dpmi.used[size_t(first + i)]) ++i;
    if (i == n) {
      for (int k = 0; k < n; ++k) dpmi.used[size_t(first + k)] = true;
      return first;
    }
    // Slot first + i is taken, so no run can include it; the loop's increment then steps past it.
    first += i;
  }
  return -1;
}

void Runner::Engine::free_descriptors(int first, int count) {
  for (int k = 0; k < count; ++k) {
    dpmi.used[size_t(first + k)] = false;
    write_descriptor(first + k, Descriptor{});
  }
}

void Runner::Engine::lay_block_descriptors(int first, int count, uint16_t segment, uint16_t paragraphs) {
  uint32_t bytes = uint32_t(paragraphs) * 16;
  for (int k = 0; k < count; ++k) {
    dpmi.used[size_t(first + k)] = true;
    Descriptor d;
    d.base = (uint32_t(segment) << 4) + 0x10000u * uint32_t(k);
    uint32_t left = bytes - 0x10000u * uint32_t(k);
    // For 0x1800 paragraphs at segment 0x2000, the first descriptor has base 0x20000 and limit
    // 0x17FFF, the second base 0x30000 and limit 0x7FFF.
    d.set_limit(k == 0 ? (bytes ? bytes - 1 : 0) : std::min<uint32_t>(left, 0x10000) - 1);
    d.access = 0xF2;
    write_descriptor(first + k, d);
  }
}

// The RPL bits are ignored. GDT selectors, slots below kLdtFirst and unallocated slots all give
// -1.
int Runner::Engine::index_of(uint16_t selector) const {
  if (!(selector & 4)) return -1;
  int index = selector >> 3;
  if (index < kLdtFirst || index >= kLdtEntries || !dpmi.used[size_t(index)]) return -1;
  return index;
}

// Leaves dpmi.used alone and does not check the index.
void Runner::Engine::write_descriptor(int index, const Descriptor& d) {
  write64(m.memory, kLdtBase + uint32_t(index) * 8, d.encode());
}

Descriptor Runner::Engine::read_descriptor(int index) {
  return Descriptor::decode(read64(m.memory, kLdtBase + uint32_t(index) * 8));
}

// Runs before each switch to protected mode, from dpmi_enter and dpmi_real_done, so the tables are
// rebuilt every time.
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
  gdt[kSelHostCode0 >> 3] = seg(kRomLinear, 0xFFFF, 0x9A, 0);
  gdt[kSelHostData0 >> 3] = seg(kRing0Base, 0xFFFF, 0x92, 0);
  gdt[kSelHostCode3 >> 3] = seg(kRomLinear, 0xFFFF, 0xFA, 0);
  // Available, so LTR may load it again; under the V86 monitor with the
  // I/O bitmap V86 mode's IN and OUT consult.
  uint32_t io_map = options.v86 ? kIoBitmapBase - kTssBase : 0x68;
  // Without V86 the map offset 0x68 lies past the limit 0x67, which tells the CPU there is no I/O
  // bitmap.
  gdt[kSelTss >> 3] = seg(kTssBase, options.v86 ? io_map + kIoBitmapBytes : 0x67, 0x89, 0);
  gdt[kSelLdt >> 3] = seg(kLdtBase, kLdtEntries * 8 - 1, 0x82, 0);
  uint32_t gate = rom[kRing0Entry];
  // A 32-bit call gate that ring 3 may use. Only the low 16 bits of the entry offset are stored.
  gdt[kSelGate3 >> 3] = (gate & 0xFFFF) | (uint64_t(kSelHostCode0) << 16) | (uint64_t(0xEC) << 40);
  gdt[kSelExcStack3 >> 3] = seg(kExcStackBase, kExcStackTop - 1, 0xF2, 0x40);
  for (int i = 0; i < kGdtEntries; ++i) write64(m.memory, kGdtBase + 8u * uint32_t(i), gdt[i]);
  for (uint32_t i = 0; i < 0x68; ++i) m.memory.write8(kTssBase + i, 0);
  m.memory.write32(kTssBase + 4, kRing0Top);     // ESP0
  m.memory.write16(kTssBase + 8, kSelHostData0); // SS0
  m.memory.write16(kTssBase + 0x66, uint16_t(io_map));
  if (options.v86) write_io_bitmap();
  // The six bytes LGDT reads: the limit word, then the base.
  m.memory.write16(rom_linear(kGdtr), kGdtEntries * 8 - 1);
  m.memory.write32(rom_linear(kGdtr) + 2, kGdtBase);
}

}  // namespace emu::cpu
