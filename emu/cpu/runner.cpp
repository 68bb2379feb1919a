// The runner's face: program runs and the prompt's idle waits.
#include <algorithm>
#include <cctype>
#include "emu/cpu/engine.h"
#include "emu/cpu/program_file.h"
#include "emu/pc/dos/psp.h"

namespace emu::cpu {
namespace {

std::string dos_error_text(uint16_t error) {
  switch (error) {
    case dos_error::kInsufficientMemory: return "not enough memory";
    case dos_error::kBadFormat: return "bad executable format";
    case dos_error::kArenaTrashed: return "memory control blocks destroyed";
    default: return "DOS error " + std::to_string(error);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Runner.

Runner::Runner(Machine& machine, RunnerOptions options)
    : engine_(std::make_unique<Engine>(machine, options)) {
  // A machine that already has memory blocks keeps them, so making another runner on it does not
  // wipe the arena.
  if (machine.dos.memory_blocks().empty()) machine.dos.init_memory();
  // The prompt's prefix: the parent of every program, its own parent.
  write_prefix(machine.memory, kShellPsp,
               PrefixFields{kArenaEnd, kShellPsp, 0, machine.vector(0x22), machine.vector(0x23),
                            machine.vector(0x24), ""});
  if (machine.dos.current_psp == 0) machine.dos.current_psp = kShellPsp;
}

// Defined here, where engine.h makes Engine a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
Runner::~Runner() = default;

uint64_t Runner::instructions() const { return engine_->instructions(); }

RunResult Runner::run_file(const std::string& host_path, const std::string& tail) {
  std::vector<uint8_t> file;
  if (std::optional<std::string> refused = read_program_file(host_path, &file)) {
    RunResult r;
    r.exit_code = -1;
    r.aborted = *refused;
    return r;
  }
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
  // This may bring in a fresh engine, so it comes before the registers and the cache removal,
  // which act on the engine in use.
  e.renew_after_programs();
  e.set_real_mode_start(p.cs, p.ip, p.ss, p.sp, p.psp, p.psp);
  // The loader wrote the program behind unicorn's back: no translation of
  // what was there before may survive.
  for (const MemoryBlock& b : m.dos.memory_blocks())
    if (b.segment == p.psp) uc_ctl_remove_cache(e.uc, uint64_t(b.segment) << 4, (uint64_t(b.segment) + b.paragraphs) << 4);
  // The counts belong to translated blocks, and those of the last program would be wrong for new
  // code at the same addresses.
  e.block_counts.clear();
  // The registers MS-DOS 5 starts a program with.
  e.put(UC_X86_REG_EAX, 0);
  e.put(UC_X86_REG_EBX, 0);
  e.put(UC_X86_REG_ECX, 0x00FF);
  e.put(UC_X86_REG_EDX, p.psp);
  e.put(UC_X86_REG_ESI, p.ip);
  e.put(UC_X86_REG_EDI, p.sp);
  e.put(UC_X86_REG_EBP, 0x091C);
  RunResult r = e.execute();
  // dpmi.active steers deliver(), program_ended() and int2f(), so a client left active by a run
  // cut short must not carry over to the next program.
  if (e.dpmi.active) e.dpmi_reset();
  if (e.stop == Engine::Stop::kEnded) {
    r.exit_code = m.dos.program_end ? m.dos.program_end->code : 0;
    r.resident_bytes = m.dos.end_program();
  } else {
    // DOS ends a program it had to stop: its memory and vectors come back,
    // and the machine can go on.
    m.dos.program_end = ProgramEnd{0xFF, false, 0};
    // The FFh is for DOS alone: r keeps the exit code and reason that execute() gave it.
    m.dos.end_program();
  }
  return r;
}

// Each pass is a run of its own from the ROM's idle entry, and the first one aborted ends the
// wait. The total still includes that pass's instructions.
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
    // real_host_op() takes the ROM's stop entry as a normal end only while this is set, so it
    // covers execute() and nothing else.
    e.at_prompt = true;
    RunResult r = e.execute();
    e.at_prompt = false;
    total.instructions += r.instructions;
    if (e.stop == Engine::Stop::kEnded) {
      // serve_real() checks program_end after a service, so a value left here would end the next
      // run at its first one.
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
  // "/tmp/game.exe" has its last slash at 4, so the name starts at 5 and the result is
  // C:\GAME.EXE; with no slash the whole path is the name.
  std::string name = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  // toupper() is undefined for negative values, which a plain char above 7Fh can be, hence the
  // cast.
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return "C:\\" + name;
}

}  // namespace emu::cpu
