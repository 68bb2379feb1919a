// The CPU runner: the unicorn engine, program runs, the prompt's idle waits
// and the dispatch of interrupts in real mode (dpmi.cpp has protected mode).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "emu/cpu/engine.h"
#include "emu/pc/dos/psp.h"

namespace emu::cpu {
namespace {

constexpr uint32_t kLoneIret = (uint32_t(kRomSegment) << 16) | kRomIretOffset;

std::string dos_error_text(uint16_t error) {
  switch (error) {
    case dos_error::kInsufficientMemory: return "not enough memory";
    case dos_error::kBadFormat: return "bad executable format";
    case dos_error::kArenaTrashed: return "memory control blocks destroyed";
    default: return "DOS error " + std::to_string(error);
  }
}

Runner::Engine* engine_of(void* user) { return static_cast<Runner::Engine*>(user); }

void hook_code(uc_engine*, uint64_t address, uint32_t, void* user) {
  Runner::Engine* e = engine_of(user);
  e->last_insn = uint32_t(address);
  if (++e->count >= e->limit && e->stop == Runner::Engine::Stop::kNone)
    e->abort("runaway program: " + std::to_string(e->options.budget) + " instructions without an end, at " +
             e->where());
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
}

bool hook_invalid(uc_engine*, void* user) {
  Runner::Engine* e = engine_of(user);
  try {
    return e->on_invalid_instruction();
  } catch (const std::exception& x) {
    e->abort(std::string("internal error: ") + x.what());
    return true;
  }
}

bool hook_unmapped(uc_engine*, uc_mem_type type, uint64_t address, int, int64_t, void* user) {
  Runner::Engine* e = engine_of(user);
  const char* what = type == UC_MEM_FETCH_UNMAPPED ? "code fetch" : type == UC_MEM_WRITE_UNMAPPED ? "write" : "read";
  // EIP is not kept up to date inside a memory hook: name the instruction
  // by its linear address.
  e->abort(std::string(what) + " at linear address " + hex(uint32_t(address), 8) +
           "h, beyond the machine's memory, by the instruction at linear " + hex(e->last_insn, 8) + "h");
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

// ---------------------------------------------------------------------------
// The engine.

void Runner::Engine::forget_exception() {
  long offset = old_exception_offset();
  if (offset < 0 || !context) return;
  uc_context_save(uc, context);
  std::memset(reinterpret_cast<uint8_t*>(context) + offset, 0xFF, 4);
  uc_context_restore(uc, context);
}

Runner::Engine::Engine(Machine& machine, RunnerOptions o) : m(machine), options(o) {
  m.memory.write(kRomLinear + kRomOrigin, kRomImage, kRomImageSize);
  for (int i = 0; i < kRomEntries; ++i) rom[size_t(i)] = m.memory.read16(kRomLinear + kRomOrigin + 2u * uint32_t(i));
  open();
}

Runner::Engine::~Engine() { close(); }

void Runner::Engine::open() {
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) throw std::runtime_error("unicorn: cannot open an x86 engine");
  // The machine's own bytes are the guest's memory: services and CPU share them.
  if (uc_mem_map_ptr(uc, 0, kMemorySize, UC_PROT_ALL, m.memory.data()) != UC_ERR_OK)
    throw std::runtime_error("unicorn: cannot map the machine's memory");
  if (uc_context_alloc(uc, &context) != UC_ERR_OK) context = nullptr;
  uc_hook h;
  uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_code), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void*>(hook_interrupt), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(hook_invalid), this, 1, 0);
  uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(hook_unmapped), this, 1, 0);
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
  if (uc_reg_write(uc, reg, &v) != UC_ERR_OK) throw RunAborted("the CPU refused a register value at " + where());
}

bool Runner::Engine::protected_mode() { return get(UC_X86_REG_CR0) & 1; }

void Runner::Engine::abort(const std::string& why) {
  if (stop == Stop::kAborted) return;  // the first reason is the one to report
  stop = Stop::kAborted;
  abort_reason = why;
  uc_emu_stop(uc);
}

std::string Runner::Engine::where() {
  if (protected_mode()) return hex(get(UC_X86_REG_CS), 4) + ":" + hex(get(UC_X86_REG_EIP), 8);
  return hex(get(UC_X86_REG_CS), 4) + ":" + hex(get(UC_X86_REG_EIP) & 0xFFFF, 4);
}

bool Runner::Engine::software_interrupt(uint32_t intno) {
  // The last instruction begun raised it: an INT instruction, or a fault.
  uint32_t at = last_insn;
  for (int i = 0; i < 4; ++i, ++at) {
    uint8_t b = m.memory.read8(at);
    bool prefix = b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 ||
                  b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3;
    if (!prefix) break;
  }
  switch (m.memory.read8(at)) {
    case 0xCD: return m.memory.read8(at + 1) == intno;
    case 0xCC: return intno == 3;
    case 0xCE: return intno == 4;
    case 0xF1: return intno == 1;
    default: return false;
  }
}

void Runner::Engine::set_real_mode_start(uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp, uint16_t ds,
                                         uint16_t es) {
  if (protected_mode()) {
    // Only an aborted run leaves the CPU in protected mode; a fresh engine
    // is the reset a real PC would need.
    close();
    open();
  }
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

RunResult Runner::Engine::execute() {
  stop = Stop::kNone;
  abort_reason.clear();
  uint64_t start = count;
  limit = count + options.budget;
  uc_err err;
  do {
    restart = false;
    // Unicorn in 16-bit mode takes the start as CS * 16 + IP with CS signed,
    // whatever the mode; this gives it back the EIP the CPU holds.
    int64_t cs = int16_t(get(UC_X86_REG_CS));
    err = uc_emu_start(uc, uint64_t(cs * 16 + int64_t(get(UC_X86_REG_EIP))), 0xFFFFFFFFu, 0, 0);
  } while (restart && stop == Stop::kNone && err == UC_ERR_OK);
  RunResult r;
  r.instructions = count - start;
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

// ---------------------------------------------------------------------------
// Interrupts in real mode.

void Runner::Engine::on_interrupt(uint32_t intno) {
  if (stop != Stop::kNone) return;
  bool software = software_interrupt(intno);
  if (!software) forget_exception();
  if (!protected_mode())
    real_interrupt(uint8_t(intno), software);
  else if (dpmi.active)
    pm_interrupt(uint8_t(intno), software);
  else
    raw_pm_interrupt(uint8_t(intno), software);
}

bool Runner::Engine::on_invalid_instruction() {
  if (stop != Stop::kNone) return true;
  // Unicorn reports #UD here rather than as interrupt 6, and stops
  // emulation after it even when it is handled: execute() starts it again.
  restart = true;
  if (!protected_mode()) {
    if (m.vector_is_ours(6)) {
      abort("CPU exception 6 (invalid opcode) at " + where() + " in real mode");
    } else {
      enter_real_vector(6, uint16_t(get(UC_X86_REG_EIP)));
    }
  } else if (dpmi.active) {
    pm_exception(6);
  } else {
    raw_pm_interrupt(6, false);
  }
  return true;
}

void Runner::Engine::real_interrupt(uint8_t vector, bool software) {
  uint16_t cs = uint16_t(get(UC_X86_REG_CS));
  uint16_t ip = uint16_t(get(UC_X86_REG_EIP));
  if (!software) {
    if (m.vector_is_ours(vector))
      abort("CPU exception " + std::to_string(vector) + " (" + exception_name(vector) + ") at " + where() +
            " in real mode");
    else
      enter_real_vector(vector, ip);  // faults return to the faulting instruction
    return;
  }
  if (cs == kRomSegment) {
    if (vector == kHostVector) {
      real_host_op(m.memory.read8(linear(cs, ip)));
      return;
    }
    uint16_t stub = uint16_t(ip - 2 - kRomStubOffset);
    if (vector == kServiceVector && ip >= kRomStubOffset + 2 && stub < 0x400 && stub % 4 == 0) {
      // A ROM stub reached through a vector or a chain: serve its vector,
      // then its IRET pops the caller's frame.
      uint8_t served = m.memory.read8(linear(cs, ip));
      put(UC_X86_REG_EIP, uint16_t(ip + 1));
      serve_real(served, true);
      return;
    }
  }
  uint32_t value = m.vector(vector);
  if (value == kLoneIret) return;
  if (m.vector_is_ours(vector))
    serve_real(vector, false);
  else
    enter_real_vector(vector, ip);
}

void Runner::Engine::push16(uint16_t value) {
  uint16_t sp = uint16_t(get(UC_X86_REG_ESP) - 2);
  m.memory.write16(linear(uint16_t(get(UC_X86_REG_SS)), sp), value);
  put(UC_X86_REG_SP, sp);
}

void Runner::Engine::enter_real_vector(uint8_t vector, uint16_t return_ip) {
  uint16_t flags = uint16_t(get(UC_X86_REG_EFLAGS));
  push16(flags);
  push16(uint16_t(get(UC_X86_REG_CS)));
  push16(return_ip);
  put(UC_X86_REG_EFLAGS, flags & ~(kIF | kTF));
  uint32_t value = m.vector(vector);
  put(UC_X86_REG_CS, value >> 16);
  put(UC_X86_REG_EIP, value & 0xFFFF);
}

Regs Runner::Engine::read_regs() {
  Regs r{};
  read_general(r);
  r.ds = uint16_t(get(UC_X86_REG_DS));
  r.es = uint16_t(get(UC_X86_REG_ES));
  r.flags = uint16_t(get(UC_X86_REG_EFLAGS));
  return r;
}

bool Runner::Engine::serve_in_cpp(uint8_t vector, Regs& r) {
  uint32_t value = m.vector(vector);
  if (value == kLoneIret) return true;
  if (!m.vector_is_ours(vector)) return false;
  if (vector == 0x21 && DosKernel::waits_for_key(r) && !m.vector_is_ours(0x28)) return false;
  if (vector == 0x2F)
    int2f(r);
  else
    m.interrupt(vector, r);
  return true;
}

void Runner::Engine::serve_real(uint8_t vector, bool framed) {
  Regs r = read_regs();
  if (vector == 0x21 && DosKernel::waits_for_key(r) && !m.vector_is_ours(0x28)) {
    // A program lives on INT 28h: DOS's wait loop must run as guest code.
    if (!framed) {
      enter_real_vector(0x21, uint16_t(get(UC_X86_REG_EIP)));
      put(UC_X86_REG_CS, kRomSegment);
    }
    put(UC_X86_REG_EIP, rom[kDosWait]);
    return;
  }
  if (vector == 0x2F)
    int2f(r);
  else
    m.interrupt(vector, r);
  write_general(r);
  put(UC_X86_REG_DS, r.ds);
  put(UC_X86_REG_ES, r.es);
  if (framed) {
    uint32_t at = linear(uint16_t(get(UC_X86_REG_SS)), uint16_t(get(UC_X86_REG_ESP) + 4));
    m.memory.write16(at, uint16_t((m.memory.read16(at) & ~kStatusFlags) | (r.flags & kStatusFlags)));
  } else {
    put(UC_X86_REG_EFLAGS, (get(UC_X86_REG_EFLAGS) & ~kStatusFlags) | (r.flags & kStatusFlags));
  }
  if (m.dos.program_end) program_ended();
}

void Runner::Engine::real_host_op(uint8_t op) {
  switch (op) {
    case kOpStop:
      stop = Stop::kStopped;
      uc_emu_stop(uc);
      return;
    case kOpConsoleStep: {
      Regs r = read_regs();
      bool done = m.dos.console_input_step(r);
      write_general(r);
      uint32_t at = linear(uint16_t(get(UC_X86_REG_SS)), uint16_t(get(UC_X86_REG_ESP) + 4));
      m.memory.write16(at, uint16_t((m.memory.read16(at) & ~kStatusFlags) | (r.flags & kStatusFlags)));
      put(UC_X86_REG_EIP, rom[done ? kDosWaitDone : kDosWaitLoop]);
      return;
    }
    case kOpDpmiEnter: dpmi_enter(); return;
    case kOpInReal: dpmi_in_real(); return;
    case kOpRealDone: dpmi_real_done(); return;
    default: abort("unknown request to the runner at " + where());
  }
}

void Runner::Engine::program_ended() {
  if (protected_mode() && dpmi.active) {
    pm_terminate();  // back to real mode first, then stop
    return;
  }
  stop = Stop::kEnded;
  uc_emu_stop(uc);
}

void Runner::Engine::int2f(Regs& r) {
  switch (r.ax()) {
    case 0x1687:  // DPMI host: AX unchanged when there is none
      if (!options.dpmi) return;
      r.set_ax(0);
      r.set_bx(1);  // 32-bit clients
      r.set_cl(3);  // 386
      r.set_dx(0x005A);
      r.set_si(kHostParagraphs);
      r.es = kRomSegment;
      r.set_di(rom[kDpmiEntry]);
      return;
    case 0x1686:  // CPU mode: AX=0 only in protected mode
      if (protected_mode() && dpmi.active) r.set_ax(0);
      return;
    default:
      m.interrupt(0x2F, r);
  }
}

// ---------------------------------------------------------------------------
// Runner.

Runner::Runner(Machine& machine, RunnerOptions options)
    : engine_(std::make_unique<Engine>(machine, options)) {
  if (machine.dos.memory_blocks().empty()) machine.dos.init_memory();
  // The prompt's prefix: the parent of every program, its own parent.
  write_prefix(machine.memory, kShellPsp,
               PrefixFields{kArenaEnd, kShellPsp, 0, machine.vector(0x22), machine.vector(0x23),
                            machine.vector(0x24), ""});
  if (machine.dos.current_psp == 0) machine.dos.current_psp = kShellPsp;
}

Runner::~Runner() = default;

uint64_t Runner::instructions() const { return engine_->count; }

RunResult Runner::run_file(const std::string& host_path, const std::string& tail) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    RunResult r;
    r.exit_code = -1;
    r.aborted = "cannot read " + host_path;
    return r;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return run_image(file, dos_path_of(host_path), tail);
}

RunResult Runner::run_image(const std::vector<uint8_t>& file, const std::string& dos_path, const std::string& tail) {
  Engine& e = *engine_;
  Machine& m = e.m;
  LoadedProgram p = m.dos.load_program(file, dos_path, tail);
  if (p.error) {
    RunResult r;
    r.exit_code = -1;
    r.aborted = "cannot load " + dos_path + ": " + dos_error_text(p.error);
    return r;
  }
  e.set_real_mode_start(p.cs, p.ip, p.ss, p.sp, p.psp, p.psp);
  // The loader wrote the program behind unicorn's back: no translation of
  // what was there before may survive.
  for (const MemoryBlock& b : m.dos.memory_blocks())
    if (b.segment == p.psp) uc_ctl_remove_cache(e.uc, uint64_t(b.segment) << 4, (uint64_t(b.segment) + b.paragraphs) << 4);
  // The registers MS-DOS 5 starts a program with.
  e.put(UC_X86_REG_EAX, 0);
  e.put(UC_X86_REG_EBX, 0);
  e.put(UC_X86_REG_ECX, 0x00FF);
  e.put(UC_X86_REG_EDX, p.psp);
  e.put(UC_X86_REG_ESI, p.ip);
  e.put(UC_X86_REG_EDI, p.sp);
  e.put(UC_X86_REG_EBP, 0x091C);
  RunResult r = e.execute();
  if (e.dpmi.active) e.dpmi_reset();
  if (e.stop == Engine::Stop::kEnded) {
    r.exit_code = m.dos.program_end ? m.dos.program_end->code : 0;
    r.resident_bytes = m.dos.end_program();
  } else {
    // DOS ends a program it had to stop: its memory and vectors come back,
    // and the machine can go on.
    m.dos.program_end = ProgramEnd{0xFF, false, 0};
    m.dos.end_program();
  }
  return r;
}

RunResult Runner::idle(int count) {
  Engine& e = *engine_;
  RunResult total;
  for (int i = 0; i < count; ++i) {
    if (e.m.vector_is_ours(0x28)) {  // nobody on the idle interrupt: nothing runs
      Regs r{};
      e.m.interrupt(0x28, r);
      continue;
    }
    e.set_real_mode_start(kRomSegment, e.rom[kPromptIdle], kPromptStackSegment, kPromptStackTop, kShellPsp,
                          kShellPsp);
    for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                    UC_X86_REG_EDI, UC_X86_REG_EBP})
      e.put(reg, 0);
    RunResult r = e.execute();
    total.instructions += r.instructions;
    if (e.stop == Engine::Stop::kEnded) {
      e.m.dos.program_end.reset();
      r.aborted = "a program ended from inside the idle interrupt at the prompt";
    }
    if (r.aborted) {
      total.exit_code = -1;
      total.aborted = r.aborted;
      return total;
    }
  }
  return total;
}

std::string dos_path_of(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  std::string name = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return "C:\\" + name;
}

}  // namespace emu::cpu
