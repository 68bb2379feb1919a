// INT 31h 0100h-0102h: DOS memory blocks, each with a run of selectors
// over it (64 KB apart; the first one's limit covers the whole block).
#include <algorithm>

#include "emu/cpu/dpmi/int31.h"

namespace emu::cpu::int31 {
namespace {

int selectors_for(uint16_t paragraphs) { return std::max(1, (paragraphs + 0xFFF) >> 12); }

// The block whose first selector is DX, or end() after failing the call.
std::vector<Dpmi::DosBlock>::iterator block_of(Call& c) {
  auto& blocks = c.e.dpmi.dos_blocks;
  auto block = std::find_if(blocks.begin(), blocks.end(),
                            [&](const Dpmi::DosBlock& b) { return (b.selector & ~3) == (c.dx() & ~3); });
  if (block == blocks.end()) c.fail(kInvalidSelector);
  return block;
}

// AX = segment, DX = first selector.
void allocate(Call& c) {
  uint16_t segment = 0, largest = 0;
  uint16_t error = c.e.m.dos.allocate(c.bx(), c.e.m.dos.current_psp, &segment, &largest);
  if (error) {
    c.set16(UC_X86_REG_BX, largest);
    return c.fail(error);
  }
  int count = selectors_for(c.bx());
  int first = c.e.alloc_descriptors(count);
  if (first < 0) {
    c.e.m.dos.free(segment);
    return c.fail(kDescriptorUnavailable);
  }
  c.e.lay_block_descriptors(first, count, segment, c.bx());
  c.e.dpmi.dos_blocks.push_back({segment, c.e.selector_of(first), uint16_t(count)});
  c.set16(UC_X86_REG_AX, segment);
  c.set16(UC_X86_REG_DX, c.e.selector_of(first));
  c.ok();
}

void free_block(Call& c) {
  auto block = block_of(c);
  if (block == c.e.dpmi.dos_blocks.end()) return;
  uint16_t error = c.e.m.dos.free(block->segment);
  if (error) return c.fail(error);
  int first = block->selector >> 3, count = block->count;
  c.e.free_descriptors(first, count);
  c.e.dpmi.dos_blocks.erase(block);
  c.ok();
  c.e.drop_freed_selectors(first, count);
}

// The selectors stay where they are: more of them only when the ones that
// follow are free.
void resize(Call& c) {
  auto block = block_of(c);
  if (block == c.e.dpmi.dos_blocks.end()) return;
  int first = block->selector >> 3;
  int count = selectors_for(c.bx());
  for (int k = block->count; k < count; ++k)
    if (first + k >= kLdtEntries || c.e.dpmi.used[size_t(first + k)]) return c.fail(kDescriptorUnavailable);
  uint16_t largest = 0;
  uint16_t error = c.e.m.dos.resize(block->segment, c.bx(), &largest);
  if (error) {
    c.set16(UC_X86_REG_BX, largest);
    return c.fail(error);
  }
  if (count < block->count) c.e.free_descriptors(first + count, block->count - count);
  c.e.lay_block_descriptors(first, count, block->segment, c.bx());
  block->count = uint16_t(count);
  c.ok();
}

const Function kTable[] = {
    {0x0100, allocate},
    {0x0101, free_block},
    {0x0102, resize},
};

}  // namespace

const Area kDosMemory{kTable};

}  // namespace emu::cpu::int31
