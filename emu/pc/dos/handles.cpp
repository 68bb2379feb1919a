// The handle table and INT 21h 40h (write to a handle).
#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {

HandleTable::HandleTable() : devices_{Device::kConsole, Device::kConsole, Device::kConsole, Device::kAux, Device::kPrinter} {}

Device HandleTable::device(uint16_t handle) const { return handle < devices_.size() ? devices_[handle] : Device::kNone; }

uint16_t DosKernel::write(uint16_t handle, uint32_t at, uint16_t count, uint16_t* written) {
  *written = 0;
  if (handles.device(handle) != Device::kConsole) return dos_error::kInvalidHandle;
  for (uint32_t i = 0; i < count; ++i) machine_.video.teletype(machine_.memory.read8(at + i));
  *written = count;
  return 0;
}

namespace {

// 40h: CX bytes from DS:DX to handle BX; AX the bytes written.
void write_handle(Machine& m, Regs& r) {
  uint16_t written = 0;
  if (uint16_t error = m.dos.write(r.bx(), linear(r.ds, r.dx()), r.cx(), &written)) {
    dos::dos_fail(r, error);
    return;
  }
  r.set_ax(written);
  dos::dos_succeed(r);
}

const dos::Function kFunctions[] = {
    {0x40, write_handle},
};

}  // namespace

dos::FunctionTable dos::handle_functions() { return table_of(kFunctions); }

}  // namespace emu
