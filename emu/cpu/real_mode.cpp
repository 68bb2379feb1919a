// Interrupts in real mode: the C++ services behind the ROM stubs, vectors a
// program changed, CPU exceptions, the runner's own requests from the ROM,
// and the BIOS's timer interrupt.
#include "emu/cpu/engine.h"

namespace emu::cpu {
namespace {

constexpr uint32_t kLoneIret = (uint32_t(kRomSegment) << 16) | kRomIretOffset;

}  // namespace

Regs regs_of(const RealModeRecord& rm) {
  Regs r{};
  copy_general(r, rm);
  r.ds = rm.ds;
  r.es = rm.es;
  r.flags = rm.flags;
  return r;
}

void take_regs(RealModeRecord& rm, const Regs& r) {
  copy_general(rm, r);
  rm.ds = r.ds;
  rm.es = r.es;
  rm.flags = r.flags;
}

void Runner::Engine::on_interrupt(uint32_t intno) {
  if (stop != Stop::kNone) return;
  bool software = software_interrupt(intno);
  if (!software) forget_exception();
  if (!charge_interrupt(software)) return;
  // The trap flag and ICEBP with nobody on the debug vector: DOS's own INT 1
  // is an IRET, so single-stepping without a debugger just goes on.
  if (intno == 1 && !software && debug_vector_is_default()) return;
  deliver(uint8_t(intno), software);
}

void Runner::Engine::deliver(uint8_t vector, bool software) {
  if (!protected_mode())
    real_interrupt(vector, software);
  else if (monitor_request(vector, software))
    return;
  else if (dpmi.active)
    pm_interrupt(vector, software);
  else
    raw_pm_interrupt(vector, software);
}

bool Runner::Engine::charge_interrupt(bool software) {
  if (!software && ++faults_in_a_row >= kNestedFaultLimit) {
    abort("triple fault: CPU exceptions raised " + std::to_string(faults_in_a_row) +
          " times while the CPU delivered them, at " + where() + "; a real PC would reset");
    return false;
  }
  return spend(software ? kServiceCharge : kExceptionCharge, false);
}

bool Runner::Engine::debug_vector_is_default() {
  if (!protected_mode()) return m.vector_is_ours(1);
  return dpmi.active && dpmi.pm_vectors[1].sel == 0 && dpmi.exception_handlers[1].sel == 0;
}

bool Runner::Engine::on_invalid_instruction() {
  if (stop != Stop::kNone) return true;
  // Unicorn reports #UD here rather than as interrupt 6, and stops
  // emulation after it even when it is handled: execute() starts it again.
  restart = true;
  // It reports INT 6 (CD 06) here too, EIP still on it; that is a software
  // interrupt like any other, which returns past itself.
  uint32_t at = code_linear();
  if (m.memory.read8(at) == 0xCD && m.memory.read8(at + 1) == 6) {
    put(UC_X86_REG_EIP, get(UC_X86_REG_EIP) + 2);
    if (charge_interrupt(true)) deliver(6, true);
    return true;
  }
  // ICEBP (F1) as well: a debug trap past itself, which a CPU raises.
  if (m.memory.read8(at) == 0xF1) {
    put(UC_X86_REG_EIP, get(UC_X86_REG_EIP) + 1);
    if (charge_interrupt(false) && !debug_vector_is_default()) deliver(1, false);
    return true;
  }
  if (!charge_interrupt(false)) return true;
  if (!protected_mode()) {
    if (m.vector_is_ours(6)) {
      abort(fault_text(6, false, where(), real_place()));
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
      abort(fault_text(vector, false, where(), real_place()));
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
  put(UC_X86_REG_EFLAGS, flags & ~(kInterruptFlag | kTrapFlag));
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

void Runner::Engine::merge_status(uint32_t flags, uint32_t mask, uint32_t flags_word) {
  if (flags_word)
    m.memory.write16(flags_word, uint16_t(merge_flags(m.memory.read16(flags_word), flags, mask)));
  else
    put(UC_X86_REG_EFLAGS, merge_flags(get(UC_X86_REG_EFLAGS), flags, mask));
}

uint32_t Runner::Engine::real_frame_flags() {
  return linear(uint16_t(get(UC_X86_REG_SS)), uint16_t(get(UC_X86_REG_ESP) + 4));
}

bool Runner::Engine::serve_in_cpp(uint8_t vector, Regs& r) {
  uint32_t value = m.vector(vector);
  if (value == kLoneIret) return true;
  if (!m.vector_is_ours(vector)) return false;
  if (vector == 0x21 && DosKernel::waits_for_key(r) && !m.vector_is_ours(0x28)) return false;
  if (vector == 0x08 && !m.vector_is_ours(0x1C)) return false;  // the BIOS's INT 1Ch runs guest code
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
  if (vector == 0x67 && options.v86) {
    emm_interrupt();
    return;
  }
  if (vector == 0x2F)
    int2f(r);
  else
    m.interrupt(vector, r);
  write_general(r);
  put(UC_X86_REG_DS, r.ds);
  put(UC_X86_REG_ES, r.es);
  merge_status(r.flags, kStatusFlags, framed ? real_frame_flags() : 0);
  if (m.dos.program_end) program_ended();
  if (vector == 0x08) bios_timer();
}

// The BIOS's timer interrupt. The tick itself is the clock's, counted as
// the instructions ran; what is left of the BIOS's work is the user timer
// interrupt, raised from inside it (with interrupts off) as a BIOS does.
void Runner::Engine::bios_timer() {
  if (stop != Stop::kNone || m.vector_is_ours(0x1C)) return;
  enter_real_vector(0x1C, uint16_t(get(UC_X86_REG_EIP)));
}

void Runner::Engine::real_host_op(uint8_t op) {
  switch (op) {
    case kOpStop:
      // Only the prompt's idle wait ends there; a program that jumps to it
      // has not ended as DOS ends one.
      if (!at_prompt) {
        abort("the program reached the runner's stop entry in the ROM, at " + where() + ", without ending");
        return;
      }
      stop = Stop::kStopped;
      uc_emu_stop(uc);
      return;
    case kOpConsoleStep: {
      Regs r = read_regs();
      bool done = m.dos.console_input_step(r);
      write_general(r);
      merge_status(r.flags, kStatusFlags, real_frame_flags());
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

}  // namespace emu::cpu
