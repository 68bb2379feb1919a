// Instructions counted by translated blocks, at the start of each block:
// the runaway budget, the clock that advances with them, and the timer
// interrupt it raises (runner.h says when a tick reaches a program).
//
// A block is counted whole before it runs. One that a fault cuts short is
// still counted whole; the count stays the same from run to run, which is
// what the budget and the clock need (--count counts one by one besides).
#include <cstring>

#include "emu/cpu/engine.h"

namespace emu::cpu {

uint32_t BlockCounts::count(uc_engine* uc, uint64_t address, uint32_t size, const Memory& memory) {
  uint64_t head = 0;
  if (address + sizeof head <= kMemorySize) std::memcpy(&head, memory.data() + address, sizeof head);
  Slot& slot = slots_[(address ^ (address >> 12)) % kSlots];
  if (slot.address != address || slot.size != size || slot.head != head) {
    uc_tb tb{};
    bool known = uc_ctl_request_cache(uc, address, &tb) == UC_ERR_OK && tb.icount > 0;
    slot = Slot{address, head, size, known ? uint32_t(tb.icount) : 1u};
  }
  return slot.icount;
}

void BlockCounts::clear() { slots_.assign(kSlots, Slot{}); }

void Runner::Engine::on_block(uint64_t address, uint32_t size) {
  if (stop != Stop::kNone) return;
  block_at = uint32_t(address);
  block_end = uint32_t(address + size);
  if (timer.in_service && block_at == timer.return_at && uint16_t(get(UC_X86_REG_SP)) == timer.return_sp &&
      uint16_t(get(UC_X86_REG_SS)) == timer.return_ss)
    timer.in_service = false;
  // A tick due enters INT 08h before the block, which then runs (and is
  // counted) when the handler returns to it.
  if (timer.due && deliver_tick()) return;
  uint32_t n = block_counts.count(uc, address, size, m.memory);
  if (executed + n >= limit) {
    abort("runaway program: " + std::to_string(options.budget) + " instructions without an end, at " + where());
    return;
  }
  executed += n;
  if (m.clock.run_instructions(n) && timer_hooked()) timer.due = true;
}

bool Runner::Engine::timer_hooked() const { return !m.vector_is_ours(0x08) || !m.vector_is_ours(0x1C); }

bool Runner::Engine::deliver_tick() {
  if (!timer_hooked()) {
    timer.due = false;
    return false;
  }
  // Real mode with IF set, outside the ROM: the ROM's code runs with the
  // state the runner gave it (between the modes, say) and takes no interrupt.
  if (timer.in_service || !(get(UC_X86_REG_EFLAGS) & kIF) || protected_mode() ||
      uint16_t(get(UC_X86_REG_CS)) == kRomSegment)
    return false;
  timer = TimerLine{false, true, block_at, uint16_t(get(UC_X86_REG_SS)), uint16_t(get(UC_X86_REG_SP))};
  enter_real_vector(0x08, uint16_t(get(UC_X86_REG_EIP)));
  return true;
}

}  // namespace emu::cpu
