/*
 * Serves the platform calls from the attached emulated PC, held in one pointer for the whole
 * process. Interrupts and memory access go to that machine and throw std::logic_error while none
 * is attached. A program run attaches its machine, writes environment and prefix, enters the
 * shared start-up, and catches the thrown exit code as its result.
 */
#include "platform/host/host.h"

#include <stdexcept>

#include "emu/pc/dos/psp.h"
#include "platform/interrupt.h"

namespace platform {
namespace {
emu::Machine* machine_ = nullptr;

emu::Machine& machine() {
  if (machine_ == nullptr) throw std::logic_error("platform call with no emulated PC attached");
  return *machine_;
}
}  // namespace

void intr(uint8_t vector, Regs& r) {
  emu::Regs e{r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.ds, r.es, r.flags};
  machine().interrupt(vector, e);
  take_service_result(r, e);
}

void conv_read(uint32_t linear, void* dst, size_t n) { machine().memory.read(linear, dst, n); }
void conv_write(uint32_t linear, const void* src, size_t n) { machine().memory.write(linear, src, n); }
uint16_t transfer_segment() { return host::kTransferSegment; }
size_t transfer_size() { return host::kTransferSize; }
uint16_t psp_segment() { return machine().dos.current_psp; }
uint16_t environment_segment() { return machine().memory.read16(emu::linear(machine().dos.current_psp, emu::psp::kEnvironment)); }

void exit(uint8_t code) { throw host::ProgramExit{code}; }

namespace host {

void attach(emu::Machine* m) { machine_ = m; }
emu::Machine* attached() { return machine_; }

void set_command_tail(emu::Machine& m, const std::string& tail) {
  // The program's block: its prefix and the transfer buffer behind it; its
  // environment (the kernel's variables) below the prefix.
  std::string env;
  // The 2 counts the variable's own zero and the block's closing one. A variable that does not fit
  // is skipped; a shorter one after it may still go in.
  for (const std::string& v : m.dos.environment)
    if (env.size() + v.size() + 2 <= kEnvironmentSize) env += v + '\0';
  env += '\0';
  m.memory.write(emu::linear(kEnvironmentSegment, 0), env.data(), env.size());
  // With no program current, the new prefix names itself as parent.
  uint16_t parent = m.dos.current_psp ? m.dos.current_psp : kPspSegment;
  // The first field is the segment just past the transfer buffer: 0810h + 400h = 0C10h.
  emu::write_prefix(m.memory, kPspSegment,
                    emu::PrefixFields{uint16_t(kTransferSegment + kTransferSize / 16), parent, kEnvironmentSegment,
                                      m.vector(0x22), m.vector(0x23), m.vector(0x24), tail});
  m.dos.current_psp = kPspSegment;
}

int run_program(emu::Machine& m, const std::string& tail, MainRoutine main_routine) {
  // Restored after the program exits or throws, so a nested run gives the outer one its machine
  // back.
  emu::Machine* previous = machine_;
  attach(&m);
  set_command_tail(m, tail);
  int code = 0;
  try {
    platform::run_program(main_routine);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (...) {
    attach(previous);
    throw;
  }
  attach(previous);
  return code;
}

}  // namespace host
}  // namespace platform
