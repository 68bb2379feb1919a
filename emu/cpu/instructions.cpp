// Instructions counted by translated blocks, at the start of each block:
// the runaway budget, the clock that advances with them, and the timer
// interrupt it raises (runner.h says when a tick reaches a program).
//
// A block is counted whole before it runs. One that a fault cuts short is
// still counted whole; the count stays the same from run to run, which is
// what the budget and the clock need (--count counts one by one besides).
#include <cstdio>
#include <cstring>

#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}

}  // namespace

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
  // counted) when the handler returns to it. A block hook cannot move the
  // CPU (unicorn puts EIP back on the block it leaves), so emulation stops
  // here and execute() delivers the interrupt.
  if (timer.due && tick_deliverable()) {
    timer.deliver = true;
    uc_emu_stop(uc);
    return;
  }
  faults_in_a_row = 0;
  // Real-mode IP wraps at 64 KB; unicorn lets it run on past the segment.
  // A block that would run into the segment's end is run again up to it
  // (execute() stops unicorn there), and one that begins beyond it is begun
  // again at IP modulo 64 KB.
  // CS and CR0 in one call: this runs for every block.
  uint64_t cs = 0, cr0 = 0;
  int regs[] = {UC_X86_REG_CS, UC_X86_REG_CR0};
  void* values[] = {&cs, &cr0};
  uc_reg_read_batch(uc, regs, values, 2);
  bool real_addressing = !(cr0 & 1) || in_v86();
  if (real_addressing && address - (cs << 4) + size > 0x10000 && !wrap_ip) {
    wrap_ip = true;
    uc_emu_stop(uc);
    return;
  }
  uint32_t n = block_counts.count(uc, address, size, m.memory);
  if (!spend(n, true)) return;
  executed += n;
  if (m.clock.run_instructions(n) && timer_hooked()) timer.due = true;
}

bool Runner::Engine::spend(uint64_t n, bool in_block) {
  std::string why;
  if (spent + n >= limit)
    why = "runaway program: " + std::to_string(options.budget) + " instructions without an end";
  else if (spent + n >= std::min(options.session_budget, kMaxBudget))
    why = "the session's limit of " + std::to_string(options.session_budget) + " instructions was reached";
  else if (wall_clock_over())
    why = "the wall-clock limit of " + seconds_text(options.wall_seconds) + " seconds was reached";
  if (why.empty()) {
    spent += n;
    return true;
  }
  abort(why + ", at " + (in_block ? where_block() : where()));
  return false;
}

// The host's clock is read every few thousand blocks or interrupts: often
// enough to stop within milliseconds, rarely enough to cost nothing.
bool Runner::Engine::wall_clock_over() {
  if (options.wall_seconds <= 0 || blocks_to_clock_check-- > 0) return false;
  blocks_to_clock_check = 4096;
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  return elapsed.count() >= options.wall_seconds;
}

// EIP is not kept up to date in a block hook: the block's address says
// where the CPU is.
uint32_t Runner::Engine::block_ip() {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  return block_at - (protected_mode() ? segment_base(cs) : uint32_t(cs) << 4);
}

std::string Runner::Engine::where_block() { return code_address(uint16_t(get(UC_X86_REG_CS)), block_ip()); }

bool Runner::Engine::timer_hooked() const { return !m.vector_is_ours(0x08) || !m.vector_is_ours(0x1C); }

bool Runner::Engine::tick_deliverable() {
  if (!timer_hooked()) {
    timer.due = false;
    return false;
  }
  // Real mode with IF set, outside the ROM: the ROM's code runs with the
  // state the runner gave it (between the modes, say) and takes no interrupt.
  return !timer.in_service && (get(UC_X86_REG_EFLAGS) & kInterruptFlag) && !protected_mode() &&
         uint16_t(get(UC_X86_REG_CS)) != kRomSegment;
}

void Runner::Engine::deliver_tick() {
  timer = TimerLine{};
  timer.in_service = true;
  timer.return_at = block_at;
  timer.return_ss = uint16_t(get(UC_X86_REG_SS));
  timer.return_sp = uint16_t(get(UC_X86_REG_SP));
  // After a stop in a block hook EIP need not show the block (with the
  // per-instruction hook it does not): the block's address does.
  enter_real_vector(0x08, uint16_t(block_ip()));
}

}  // namespace emu::cpu
