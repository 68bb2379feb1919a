// INT 21h 48h, 49h, 4Ah: the DOS memory arena of memory control blocks.
//
// A control block is the paragraph before the block it describes:
//   +0 'M' (another block follows) or 'Z' (the last), +1 owner prefix (0 free),
//   +3 size in paragraphs, +8 eight characters of name.
// The chain is read from memory on every request, so a program that writes
// over a control block finds "memory control blocks destroyed", as on DOS.
#include <algorithm>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {
namespace {

constexpr uint8_t kMiddle = 'M', kLast = 'Z';

// A control block on a chain that ends at `end` (the arena's end). A block
// is valid only with its signature and with its data inside the arena; the
// next block is always above it, so every walk moves up and none is longer
// than the arena, whatever a program wrote over the chain (a size of FFFFh
// that wraps to its own segment, two blocks pointing at each other).
struct Mcb {
  Memory& m;
  uint16_t seg;
  uint16_t end;
  uint32_t at() const { return uint32_t(seg) << 4; }
  uint8_t sig() const { return m.read8(at()); }
  uint16_t owner() const { return m.read16(at() + 1); }
  uint16_t size() const { return m.read16(at() + 3); }
  uint32_t data_end() const { return uint32_t(seg) + 1 + size(); }
  bool valid() const { return (sig() == kMiddle || sig() == kLast) && data_end() <= end; }
  // The next control block, or 0 after the last one or when the next one
  // would not fit below the arena's end.
  uint16_t next() const { return sig() == kMiddle && data_end() < end ? uint16_t(data_end()) : 0; }
  Mcb at_next() const { return Mcb{m, next(), end}; }
  void set(uint8_t sig, uint16_t owner, uint16_t size) {
    m.write8(at(), sig);
    m.write16(at() + 1, owner);
    m.write16(at() + 3, size);
  }
  void set_owner(uint16_t owner) { m.write16(at() + 1, owner); }
  void clear_name() {
    for (int i = 0; i < 8; ++i) m.write8(at() + 8 + i, 0);
  }
};

// Merges the free blocks that follow a free block into it.
void merge_free_followers(Mcb& block) {
  while (block.next()) {
    Mcb next = block.at_next();
    if (!next.valid() || next.owner() != 0) return;
    block.set(next.sig(), 0, uint16_t(block.size() + 1 + next.size()));
  }
}

// Cuts `block` to `paragraphs`, the rest becoming a free block behind it.
void split(Mcb& block, uint16_t paragraphs) {
  if (block.size() <= paragraphs) return;
  Mcb rest{block.m, uint16_t(block.seg + 1 + paragraphs), block.end};
  rest.set(block.sig(), 0, uint16_t(block.size() - paragraphs - 1));
  rest.clear_name();
  block.set(kMiddle, block.owner(), paragraphs);
  merge_free_followers(rest);
}

}  // namespace

void DosKernel::init_memory(uint16_t first, uint16_t end) {
  arena_first_ = first;
  arena_end_ = end;
  Mcb block{machine_.memory, first, end};
  block.set(kLast, 0, uint16_t(end - first - 1));
  block.clear_name();
}

uint16_t DosKernel::allocate(uint16_t paragraphs, uint16_t owner, uint16_t* segment, uint16_t* largest) {
  if (largest) *largest = 0;
  if (arena_first_ == 0) return dos_error::kArenaTrashed;
  uint16_t best = 0;
  for (Mcb block{machine_.memory, arena_first_, arena_end_};; block.seg = block.next()) {
    if (!block.valid()) return dos_error::kArenaTrashed;
    if (block.owner() == 0) {
      merge_free_followers(block);
      if (block.size() >= paragraphs) {
        split(block, paragraphs);
        block.set_owner(owner);
        block.clear_name();
        if (segment) *segment = uint16_t(block.seg + 1);
        return 0;
      }
      best = std::max(best, block.size());
    }
    if (block.sig() == kLast) break;
    if (!block.next()) return dos_error::kArenaTrashed;
  }
  if (largest) *largest = best;
  return dos_error::kInsufficientMemory;
}

namespace {

// Finds the control block of the block at `segment` on the chain: 0 and
// `*error` set when the chain is broken or no block starts there.
uint16_t find_block(const Memory& mem, uint16_t first, uint16_t end, uint16_t segment, uint16_t* error) {
  *error = dos_error::kArenaTrashed;
  if (first == 0) return 0;
  Memory& m = const_cast<Memory&>(mem);  // Mcb reads only here
  for (Mcb block{m, first, end};; block.seg = block.next()) {
    if (!block.valid()) return 0;
    if (block.seg + 1 == segment) {
      *error = 0;
      return block.seg;
    }
    if (block.sig() == kLast || block.seg + 1 > segment) break;
    if (!block.next()) return 0;
  }
  *error = dos_error::kInvalidBlock;
  return 0;
}

}  // namespace

uint16_t DosKernel::free(uint16_t segment) {
  uint16_t error;
  uint16_t mcb = find_block(machine_.memory, arena_first_, arena_end_, segment, &error);
  if (error) return error;
  Mcb{machine_.memory, mcb, arena_end_}.set_owner(0);
  return 0;
}

uint16_t DosKernel::resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  if (largest) *largest = 0;
  uint16_t error;
  uint16_t mcb = find_block(machine_.memory, arena_first_, arena_end_, segment, &error);
  if (error) return error;
  Mcb block{machine_.memory, mcb, arena_end_};
  if (paragraphs <= block.size()) {
    split(block, paragraphs);
    return 0;
  }
  // What the block could reach by taking in the free blocks behind it.
  uint32_t reach = block.size();
  for (Mcb next = block.at_next(); next.seg; next.seg = next.next()) {
    if (!next.valid()) return dos_error::kArenaTrashed;
    if (next.owner() != 0) break;
    reach += 1u + next.size();
  }
  if (reach < paragraphs) {
    if (largest) *largest = uint16_t(std::min<uint32_t>(reach, 0xFFFF));
    return dos_error::kInsufficientMemory;
  }
  while (block.next()) {
    Mcb next = block.at_next();
    if (!next.valid() || next.owner() != 0 || block.size() >= paragraphs) break;
    block.set(next.sig(), block.owner(), uint16_t(block.size() + 1 + next.size()));
  }
  split(block, paragraphs);
  return 0;
}

void DosKernel::free_owned(uint16_t owner) {
  if (arena_first_ == 0 || owner == 0) return;
  for (Mcb block{machine_.memory, arena_first_, arena_end_}; block.seg; block.seg = block.next()) {
    if (!block.valid()) return;
    if (block.owner() == owner) block.set_owner(0);
  }
}

uint16_t DosKernel::largest_free() {
  uint16_t largest = 0;
  allocate(0xFFFF, 0, nullptr, &largest);
  return largest;
}

std::vector<MemoryBlock> DosKernel::memory_blocks() const {
  std::vector<MemoryBlock> blocks;
  if (arena_first_ == 0) return blocks;
  Memory& memory = machine_.memory;
  for (Mcb block{memory, arena_first_, arena_end_};; block.seg = block.next()) {
    if (!block.valid()) return {};
    std::string name;
    for (int i = 0; i < 8; ++i) {
      char c = char(memory.read8(block.at() + 8 + i));
      if (c == 0) break;
      name.push_back(c);
    }
    if (block.owner() == 0) name.clear();  // DOS leaves the name of a freed block behind
    blocks.push_back({uint16_t(block.seg + 1), block.size(), block.owner(), name});
    if (block.sig() == kLast) return blocks;
    if (!block.next()) return {};
  }
}

namespace {

// A refused request: AX the error, and on kInsufficientMemory BX the most
// there is.
void refuse(Regs& r, uint16_t error, uint16_t largest) {
  dos::dos_fail(r, error);
  if (error == dos_error::kInsufficientMemory) r.set_bx(largest);
}

// 48h: BX paragraphs for the running program; AX the segment.
void allocate(Machine& m, Regs& r) {
  uint16_t segment = 0, largest = 0;
  if (uint16_t error = m.dos.allocate(r.bx(), m.dos.current_psp, &segment, &largest)) {
    refuse(r, error, largest);
    return;
  }
  r.set_ax(segment);
  dos::dos_succeed(r);
}

// 49h: the block at ES.
void free_block(Machine& m, Regs& r) {
  if (uint16_t error = m.dos.free(r.es)) {
    dos::dos_fail(r, error);
    return;
  }
  dos::dos_succeed(r);
}

// 4Ah: the block at ES to BX paragraphs.
void resize(Machine& m, Regs& r) {
  uint16_t largest = 0;
  if (uint16_t error = m.dos.resize(r.es, r.bx(), &largest)) {
    refuse(r, error, largest);
    return;
  }
  dos::dos_succeed(r);
}

const dos::Function kFunctions[] = {
    {0x48, allocate},
    {0x49, free_block},
    {0x4A, resize},
};

}  // namespace

dos::FunctionTable dos::memory_functions() { return table_of(kFunctions); }

}  // namespace emu
