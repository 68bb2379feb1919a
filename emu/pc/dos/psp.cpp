/*
 * Lays a program's prefix over a zeroed page: constant bytes and the caller's fields go on top, so
 * the clearing fill has to come first.
 */
#include "emu/pc/dos/psp.h"

#include <algorithm>

#include "emu/pc/dos/handles.h"
#include "emu/pc/memory.h"

namespace emu {

void write_prefix(Memory& memory, uint16_t segment, const PrefixFields& f) {
  uint32_t p = linear(segment, 0);
  memory.fill(p, 0, psp::kSize);
  // Stored little-endian, so CDh lands at offset 0 and 20h at offset 1.
  memory.write16(p + psp::kInt20, 0x20CD);
  memory.write16(p + psp::kMemoryTop, f.memory_top);
  const uint8_t cpm_call[] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
  memory.write(p + psp::kCpmCall, cpm_call, sizeof cpm_call);
  memory.write32(p + psp::kTerminate, f.terminate);
  memory.write32(p + psp::kCtrlBreak, f.ctrl_break);
  memory.write32(p + psp::kCriticalError, f.critical_error);
  memory.write16(p + psp::kParent, f.parent);
  // Marks all 20 entries as not open before the standard handles overwrite the first ones; the
  // other way round would wipe them.
  memory.fill(p + psp::kJobFileTable, 0xFF, psp::kJobFiles);
  memory.write(p + psp::kJobFileTable, HandleTable::kJobFileTable, HandleTable::kStandardHandles);
  memory.write16(p + psp::kEnvironment, f.environment);
  memory.write16(p + psp::kJobFileCount, psp::kJobFiles);
  memory.write32(p + psp::kJobFilePointer, (uint32_t(segment) << 16) | psp::kJobFileTable);
  memory.write32(p + psp::kPreviousPsp, 0xFFFFFFFF);
  memory.write16(p + psp::kDosVersion, 0x0005);  // 5.0
  const uint8_t dos_call[] = {0xCD, 0x21, 0xCB};  // INT 21h, RETF
  memory.write(p + psp::kDosCall, dos_call, sizeof dos_call);
  for (uint32_t fcb : {psp::kFcb1, psp::kFcb2}) memory.fill(p + fcb + 1, ' ', 11);  // blank name and extension
  // A full tail of 126 fills 81h to FEh and leaves FFh, the prefix's last byte, for the CR.
  size_t n = std::min(f.tail.size(), psp::kMaxTail);
  memory.write8(p + psp::kTail, uint8_t(n));
  memory.write(p + psp::kTail + 1, f.tail.data(), n);
  memory.write8(p + psp::kTail + 1 + uint32_t(n), 0x0D);
}

}  // namespace emu
