// The unicorn engine under the runner: its hooks, the registers, and a run
// until something stops it.
#include <algorithm>
#include <cstring>

#include "emu/cpu/engine.h"
#include "emu/cpu/rom_layout.h"

namespace emu::cpu {

// rom.asm's names, as the build read them, against ours: a table entry,
// request or selector added, dropped or moved on one side only stops the
// build here.
#define EMU_CPU_SAME(name, value) static_assert(name == (value), #name " differs between rom.asm and engine.h");
EMU_CPU_ROM_ENTRIES(EMU_CPU_SAME)
EMU_CPU_ROM_OPS(EMU_CPU_SAME)
EMU_CPU_ROM_SELECTORS(EMU_CPU_SAME)
#undef EMU_CPU_SAME
static_assert(kRomEntries == EMU_CPU_ROM_TABLE_ENTRIES, "rom.asm's entry table and enum RomEntry differ in length");

namespace {

// While the CPU runs, time passes with its instructions, not with reads of
// the clock; a host build run on the same machine between programs has no
// instructions, and its reads move time on as before.
class ClockByInstructions {
 public:
  explicit ClockByInstructions(Clock& clock) : clock_(clock), was_(clock.advance_on_read) {
    clock_.advance_on_read = false;
  }
  ~ClockByInstructions() { clock_.advance_on_read = was_; }

 private:
  Clock& clock_;
  bool was_;
};

// The guest's view of the machine's memory, in pages unicorn maps apart.
struct GuestRegion {
  uint32_t begin, end;
  uint32_t prot;
};
const GuestRegion kGuestRegions[] = {
    {0, kRomLinear, UC_PROT_ALL},
    {kRomLinear, kGdtBase, UC_PROT_READ | UC_PROT_EXEC},   // the ROM
    {kGdtBase, kMemorySize, UC_PROT_ALL},                  // the host's tables and stacks
};

Runner::Engine* engine_of(void* user) { return static_cast<Runner::Engine*>(user); }

void hook_block(uc_engine*, uint64_t address, uint32_t size, void* user) {
  Runner::Engine* e = engine_of(user);
  try {
    e->on_block(address, size);
  } catch (const std::exception& x) {
    e->abort(std::string("internal error: ") + x.what());
  }
}

// Installed only when instructions are counted one by one.
void hook_code(uc_engine*, uint64_t address, uint32_t, void* user) {
  Runner::Engine* e = engine_of(user);
  e->last_insn = uint32_t(address);
  ++e->counted;
}

void hook_interrupt(uc_engine*, uint32_t intno, void* user) {
  Runner::Engine* e = engine_of(user);
  // Nothing may unwind through unicorn's C frames.
  try {
    e->on_interrupt(intno);
  } catch (const RunAborted& x) {
    e->abort(x.what());
  } catch (const std::exception& x) {
    e->abort(std::string("internal error: ") + x.what());
  }
  e->forget_written_code();
}

bool hook_invalid(uc_engine*, void* user) {
  Runner::Engine* e = engine_of(user);
  bool handled = true;
  try {
    handled = e->on_invalid_instruction();
  } catch (const std::exception& x) {
    e->abort(std::string("internal error: ") + x.what());
  }
  e->forget_written_code();
  return handled;
}

// EIP is not kept up to date inside a memory hook: the instruction is named
// by its linear address, which only the per-instruction count knows; the
// block it is in otherwise.
std::string memory_culprit(const Runner::Engine* e) {
  return e->options.count ? "by the instruction at linear " + hex(e->last_insn, 8) + "h"
                          : "by an instruction of the block at linear " + hex(e->block_at, 8) + "h";
}

uint32_t hook_in(uc_engine*, uint32_t port, int size, void* user) {
  Runner::Engine* e = engine_of(user);
  return e->ports.in(e->m, uint16_t(port), size, e->executed);
}

void hook_out(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
  Runner::Engine* e = engine_of(user);
  e->ports.out(e->m, uint16_t(port), size, value, e->executed);
}

bool hook_write_protected(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
  Runner::Engine* e = engine_of(user);
  e->abort("write at linear address " + hex(uint32_t(address), 8) + "h, in the ROM, which programs may only read, " +
           memory_culprit(e));
  return false;
}

bool hook_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* user) {
  Runner::Engine* e = engine_of(user);
  const char* what = type == UC_MEM_FETCH_UNMAPPED ? "code fetch" : type == UC_MEM_WRITE_UNMAPPED ? "write" : "read";
  e->abort(std::string(what) + " at linear address " + hex(uint32_t(address), 8) +
           "h, beyond the machine's memory, " + memory_culprit(e));
  return false;
}

// Where unicorn's saved CPU state keeps the exception in progress.
//
// The CPU forgets an exception once it has delivered it; unicorn, which hands
// exceptions to our hook instead of delivering them, never does, so a second
// unrelated #DE, #TS, #NP, #SS or #GP comes back as a double fault. The field
// is part of what uc_context_save copies; its place is found once, by raising
// #DE in a scratch engine and looking for the one word that goes from -1 to 0.
// -1 when it cannot be told apart.
long find_old_exception_offset() {
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) return -1;
  long found = -1;
  uc_context* before = nullptr;
  uc_context* after = nullptr;
  uc_hook h;
  const uint8_t divide_by_zero[] = {0x30, 0xDB, 0xF6, 0xF3};  // xor bl,bl; div bl
  void (*stop)(uc_engine*, uint32_t, void*) = [](uc_engine* u, uint32_t, void*) { uc_emu_stop(u); };
  bool ok = uc_mem_map(uc, 0, 0x1000, UC_PROT_ALL) == UC_ERR_OK &&
            uc_mem_write(uc, 0x100, divide_by_zero, sizeof divide_by_zero) == UC_ERR_OK &&
            uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(stop), nullptr, 1, 0) == UC_ERR_OK &&
            uc_context_alloc(uc, &before) == UC_ERR_OK && uc_context_alloc(uc, &after) == UC_ERR_OK &&
            uc_context_save(uc, before) == UC_ERR_OK &&
            uc_emu_start(uc, 0x100, 0x104, 0, 0) == UC_ERR_OK && uc_context_save(uc, after) == UC_ERR_OK;
  if (ok) {
    auto word = [](uc_context* c, size_t at) {
      int32_t v;
      std::memcpy(&v, reinterpret_cast<const uint8_t*>(c) + at, 4);
      return v;
    };
    int matches = 0;
    for (size_t at = 0, size = uc_context_size(uc); at + 4 <= size; at += 4)
      if (word(before, at) == -1 && word(after, at) == 0) {
        found = long(at);
        ++matches;
      }
    if (matches != 1) found = -1;
  }
  if (before) uc_context_free(before);
  if (after) uc_context_free(after);
  uc_close(uc);
  return found;
}

long old_exception_offset() {
  static const long offset = find_old_exception_offset();
  return offset;
}

}  // namespace

void Runner::Engine::forget_written_code() {
  for (const Memory::Span& s : m.memory.written()) uc_ctl_remove_cache(uc, s.begin, s.end);
  m.memory.clear_written();
}

void Runner::Engine::forget_exception() {
  long offset = old_exception_offset();
  if (offset < 0 || !context) return;
  uc_context_save(uc, context);
  std::memset(reinterpret_cast<uint8_t*>(context) + offset, 0xFF, 4);
  uc_context_restore(uc, context);
}

Runner::Engine::Engine(Machine& machine, RunnerOptions o) : m(machine), options(o) {
  m.memory.write(kRomLinear + kRomOrigin, kRomImage, kRomImageSize);
  if (options.v86) {
    options.dpmi = false;  // the memory manager alone, as DOS boots with one
    m.memory.write(kRomLinear + 0x0A, "EMMXXXX0", 8);  // its device name, in INT 67h's segment
  }
  for (int i = 0; i < kRomEntries; ++i) rom[size_t(i)] = m.memory.read16(kRomLinear + kRomOrigin + 2u * uint32_t(i));
  open();
}

Runner::Engine::~Engine() { close(); }

void Runner::Engine::open() {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) throw std::runtime_error("unicorn: cannot open an x86 engine");
  // The machine's own bytes are the guest's memory: services and CPU share
  // them. The guest may not write the ROM (its code and the host's slots);
  // C++ writes it through Memory. The host's tables above 1 MB stay
  // writable (the CPU sets accessed and busy bits there): no client
  // descriptor reaches them (int31 refuses one that would).
  for (const GuestRegion& r : kGuestRegions)
    if (uc_mem_map_ptr(uc, r.begin, r.end - r.begin, r.prot, m.memory.data() + r.begin) != UC_ERR_OK)
      throw std::runtime_error("unicorn: cannot map the machine's memory");
  if (uc_context_alloc(uc, &context) != UC_ERR_OK) context = nullptr;
  block_counts.clear();
  uc_hook h;
  // A hook on every instruction costs most of unicorn's speed: only an
  // exact count asks for one.
  if (options.count) uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_code), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(hook_block), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(hook_interrupt), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(hook_invalid), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(hook_unmapped), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE_PROT, reinterpret_cast<void*>(hook_write_protected), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(hook_in), this, 1, 0, UC_X86_INS_IN);
  uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void*>(hook_out), this, 1, 0, UC_X86_INS_OUT);
}

void Runner::Engine::close() {
  if (context) uc_context_free(context);
  context = nullptr;
  if (uc) uc_close(uc);
  uc = nullptr;
}

uint32_t Runner::Engine::get(int reg) {
  uint64_t value = 0;
  uc_reg_read(uc, reg, &value);
  return uint32_t(value);
}

void Runner::Engine::put(int reg, uint32_t value) {
  uint64_t v = value;
  // V86 mode stays on under the runner's flag writes (v86.cpp).
  if (reg == UC_X86_REG_EFLAGS && in_v86()) v |= kVirtual8086 | kIopl3;
  if (uc_reg_write(uc, reg, &v) != UC_ERR_OK) throw RunAborted("the CPU refused a register value at " + where());
}

// Unicorn never gives back the room of a translation it dropped (and its
// flush of everything costs far more than a fresh engine), so a session
// that runs program after program would grow with every one: every
// kProgramsPerEngine programs the engine is made anew, between programs,
// where no CPU state is kept.
void Runner::Engine::renew_after_programs() {
  if (++programs_run % kProgramsPerEngine != 0) return;
  close();
  open();
}

// V86 mode addresses memory, and takes interrupts, as real mode does.
bool Runner::Engine::protected_mode() { return (get(UC_X86_REG_CR0) & 1) && !in_v86(); }

void Runner::Engine::abort(const std::string& why) {
  if (stop == Stop::kAborted) return;  // the first reason is the one to report
  stop = Stop::kAborted;
  abort_reason = why;
  uc_emu_stop(uc);
}

std::string Runner::Engine::where() { return code_address(uint16_t(get(UC_X86_REG_CS)), get(UC_X86_REG_EIP)); }

std::string Runner::Engine::code_address(uint16_t cs, uint32_t eip) {
  return hex(cs, 4) + ":" + (protected_mode() ? hex(eip, 8) : hex(eip & 0xFFFF, 4));
}

uint32_t Runner::Engine::code_linear() {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  return (protected_mode() ? segment_base(cs) : uint32_t(cs) << 4) + get(UC_X86_REG_EIP);
}

bool Runner::Engine::software_interrupt(uint32_t intno) {
  // Vectors 3 and 4 come only from INT3, INT 3, INT 4 and INTO. Any other
  // INT n ends its translated block with the CPU past it, while a fault
  // leaves EIP on the faulting instruction, inside the block.
  if (intno == 3 || intno == 4) return true;
  uint32_t next = code_linear();
  return next == block_end && next >= 2 && m.memory.read8(next - 2) == 0xCD && m.memory.read8(next - 1) == intno;
}

void Runner::Engine::set_real_mode_start(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp, uint16_t ds,
                                         uint16_t es) {
  if (protected_mode()) {
    // Only an aborted run leaves the CPU in protected mode; a fresh engine
    // is the reset a real PC would need.
    close();
    open();
  }
  if (options.v86)
    enter_v86_stack(ss, sp);
  else
    put(UC_X86_REG_SS, ss);
  put(UC_X86_REG_ESP, sp);
  put(UC_X86_REG_DS, ds);
  put(UC_X86_REG_ES, es);
  put(UC_X86_REG_FS, 0);
  put(UC_X86_REG_GS, 0);
  put(UC_X86_REG_CS, cs);
  put(UC_X86_REG_EIP, ip);
  put(UC_X86_REG_EFLAGS, 0x0202);
}

// A real-mode block that runs into the end of its code segment: up to the
// end, where IP wraps to 0 (or wherever a jump inside it leads).
uc_err Runner::Engine::run_to_segment_end(uint64_t start) {
  uint64_t end = (uint64_t(get(UC_X86_REG_CS)) << 4) + 0x10000;
  // Unicorn stops at `end` only in code translated for this run: the
  // block is translated again for it, and once more after it.
  uc_ctl_remove_cache(uc, start, end);
  uc_err err = uc_emu_start(uc, start, end, 0, 0);
  uc_ctl_remove_cache(uc, start, end);
  wrap_ip = false;
  if (err == UC_ERR_OK && stop == Stop::kNone && get(UC_X86_REG_EIP) >= 0x10000)
    put(UC_X86_REG_EIP, get(UC_X86_REG_EIP) & 0xFFFF);
  restart = true;
  return err;
}

RunResult Runner::Engine::execute() {
  stop = Stop::kNone;
  abort_reason.clear();
  timer = TimerLine{};
  uint64_t start = instructions();
  limit = spent + std::min(options.budget, kMaxBudget);
  ClockByInstructions by_instructions(m.clock);
  uc_err err;
  do {
    restart = false;
    if (timer.deliver) deliver_tick();
    // Unicorn in 16-bit mode takes the start as CS * 16 + IP with CS signed,
    // whatever the mode; this gives it back the EIP the CPU holds.
    int64_t cs = int16_t(get(UC_X86_REG_CS));
    int64_t start = cs * 16 + int64_t(get(UC_X86_REG_EIP));
    forget_written_code();
    if (wrap_ip) {
      err = run_to_segment_end(uint64_t(start));
      continue;
    }
    err = uc_emu_start(uc, uint64_t(start), 0xFFFFFFFFu, 0, 0);
  } while ((restart || wrap_ip || timer.deliver) && stop == Stop::kNone && err == UC_ERR_OK);
  RunResult r;
  r.instructions = instructions() - start;
  if (stop == Stop::kNone) {
    if (err != UC_ERR_OK)
      abort(std::string("the CPU stopped (") + uc_strerror(err) + ") at " + where());
    else
      abort("the CPU halted at " + where() + " with no interrupt to come");
  }
  if (stop == Stop::kAborted) {
    r.exit_code = -1;
    r.aborted = abort_reason;
  }
  return r;
}

}  // namespace emu::cpu
