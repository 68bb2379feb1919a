#include "platform/host/host.h"

#include <stdexcept>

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
uint16_t psp_segment() { return machine().current_psp; }

void exit(uint8_t code) { throw host::ProgramExit{code}; }

namespace host {

void attach(emu::Machine* m) { machine_ = m; }
emu::Machine* attached() { return machine_; }

void set_command_tail(emu::Machine& m, const std::string& tail) {
  uint32_t psp = emu::linear(kPspSegment, 0);
  m.memory.write16(psp, 0x20CD);  // INT 20h, as every prefix begins
  size_t n = tail.size() < 126 ? tail.size() : 126;
  m.memory.write8(psp + 0x80, uint8_t(n));
  m.memory.write(psp + 0x81, tail.data(), n);
  m.memory.write8(psp + 0x81 + uint32_t(n), 0x0D);
  m.current_psp = kPspSegment;
}

int run_program(emu::Machine& m, const std::string& tail, MainRoutine main_routine) {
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
