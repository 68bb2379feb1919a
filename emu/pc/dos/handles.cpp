// The handle table and INT 21h 40h (write to a handle).
#include <unistd.h>

#include "emu/pc/dos/int21.h"
#include "emu/pc/machine.h"

namespace emu {

// Keeps handles as slots indexed by handle number and directs writes by what the slot holds. The
// standard devices are set here, add() fills file slots above them, and close() blanks a slot so
// that add() can find it again. For INT 21h 40h, write_handle() decodes the registers and
// DosKernel::write() asks the table: a file goes to write_file(), the console to the screen, and
// the rest is refused.
HandleTable::HandleTable() : slots_(kStandardHandles) {
  const Device standard[kStandardHandles] = {Device::kConsole, Device::kConsole, Device::kConsole, Device::kAux,
                                             Device::kPrinter};
  for (uint16_t h = 0; h < kStandardHandles; ++h) slots_[h].device = standard[h];
}

HandleTable::~HandleTable() {
  for (uint16_t h = 0; h < slots_.size(); ++h) close(h);
}

Device HandleTable::device(uint16_t handle) const {
  return handle < slots_.size() ? slots_[handle].device : Device::kNone;
}

OpenFile* HandleTable::file(uint16_t handle) {
  return device(handle) == Device::kFile ? &slots_[handle].file : nullptr;
}

int HandleTable::add(const OpenFile& file) {
  for (uint16_t h = kStandardHandles; h < kMaxHandles; ++h) {
    // The table grows by one blank slot when the search runs past its end, so that slot is free at
    // once.
    if (h >= slots_.size()) slots_.resize(h + 1u);
    if (slots_[h].device != Device::kNone) continue;
    slots_[h].device = Device::kFile;
    slots_[h].file = file;
    return h;
  }
  return -1;
}

bool HandleTable::close(uint16_t handle) {
  if (device(handle) == Device::kNone) return false;
  // Only file slots have a host descriptor to close; a device slot is just blanked.
  if (slots_[handle].device == Device::kFile) ::close(slots_[handle].file.fd);
  slots_[handle] = Slot();
  return true;
}

void HandleTable::close_owned(uint16_t owner) {
  // Starts above the standard handles, which belong to no owner.
  for (uint16_t h = kStandardHandles; h < slots_.size(); ++h)
    if (slots_[h].device == Device::kFile && slots_[h].file.owner == owner) close(h);
}

int HandleTable::open_files() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.device == Device::kFile;
  return n;
}

uint16_t DosKernel::write(uint16_t handle, uint32_t at, uint16_t count, uint16_t* written) {
  *written = 0;
  // On this path the count comes from write_file(), and may be less than asked.
  if (handles.file(handle)) return write_file(handle, at, count, written);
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
