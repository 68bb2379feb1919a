#include "emu/pc/machine.h"

#include <cstring>
#include <sstream>

namespace emu {

void Memory::read(uint32_t a, void* dst, size_t n) const {
  auto* out = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < n; ++i) out[i] = read8(a + uint32_t(i));
}

void Memory::write(uint32_t a, const void* src, size_t n) {
  const auto* in = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) write8(a + uint32_t(i), in[i]);
}

Machine::Machine(MachineOptions options) {
  mouse.present = options.mouse_driver;

  // ROM: one stub per vector (INT FEh, vector, IRET) so that a program that
  // chains to an old vector reaches the service and not itself.
  for (int v = 0; v < 256; ++v) {
    uint32_t stub = linear(kRomSegment, uint16_t(kRomStubOffset + 4 * v));
    memory.write8(stub, 0xCD);
    memory.write8(stub + 1, kServiceVector);
    memory.write8(stub + 2, uint8_t(v));
    memory.write8(stub + 3, 0xCF);
    set_vector(uint8_t(v), kRomSegment, uint16_t(kRomStubOffset + 4 * v));
  }
  memory.write8(linear(kRomSegment, kRomIretOffset), 0xCF);
  // No mouse driver: the vector leads to a bare IRET, as on a BIOS without
  // one, so a reset comes back with AX unchanged (0).
  if (!mouse.present) set_vector(0x33, kRomSegment, kRomIretOffset);

  // BIOS data area: colour adapter, 80 x 25 text mode 3, 640 KB.
  memory.write16(kBiosData + bda::kEquipment, 0x0021);  // 80x25 colour, floppy
  memory.write16(kBiosData + bda::kMemoryKb, 640);
  memory.write8(kBiosData + bda::kVideoMode, 3);
  memory.write16(kBiosData + bda::kColumns, kColumns);
  memory.write16(kBiosData + bda::kPageSize, 4096);
  memory.write16(kBiosData + bda::kPageStart, 0);
  memory.write16(kBiosData + bda::kCursorShape, 0x0607);  // lines 6 to 7
  memory.write8(kBiosData + bda::kActivePage, 0);
  memory.write16(kBiosData + bda::kCrtcPort, 0x3D4);
  memory.write8(kBiosData + bda::kRowsMinus1, kRows - 1);
  memory.write16(kBiosData + bda::kCharHeight, 16);

  for (int i = 0; i < kColumns * kRows; ++i) memory.write16(kTextVideo + 2 * i, 0x0720);
}

void Machine::set_vector(uint8_t v, uint16_t segment, uint16_t offset) {
  memory.write16(v * 4u, offset);
  memory.write16(v * 4u + 2, segment);
}

bool Machine::vector_is_ours(uint8_t v) const {
  uint32_t value = vector(v);
  uint16_t segment = uint16_t(value >> 16), offset = uint16_t(value);
  return segment == kRomSegment && (offset == kRomStubOffset + 4 * v || offset == kRomIretOffset);
}

void Machine::interrupt(uint8_t vector, Regs& r) {
  switch (vector) {
    case 0x10: int10_video(r); return;
    case 0x16: int16_keyboard(r); return;
    case 0x21: int21_dos(r); return;
    case 0x20: program_end = ProgramEnd{0, false, 0}; return;
    case 0x27: program_end = ProgramEnd{0, true, uint16_t((r.dx() + 15u) / 16u)}; return;
    case 0x33: int33_mouse(r); return;
    case 0x28: return;                         // DOS idle: nothing to do
    case 0x1C: case 0x08: return;              // timer tick hooks
    default: unimplemented(vector, r); return;
  }
}

void Machine::unimplemented(uint8_t vector, const Regs& r) {
  std::ostringstream s;
  s << "unimplemented INT " << std::hex << std::uppercase << int(vector) << "h AX=" << r.ax() << "h";
  notes.push_back(s.str());
}

void Machine::push_text(const std::string& text) {
  for (unsigned char c : text) push_key(uint16_t(c));
}

uint16_t Machine::cell(int column, int row) const {
  return memory.read16(kTextVideo + 2 * ((row - 1) * kColumns + (column - 1)));
}

int Machine::cursor_column() const { return memory.read8(kBiosData + bda::kCursorPos) + 1; }
int Machine::cursor_row() const { return memory.read8(kBiosData + bda::kCursorPos + 1) + 1; }

std::string Machine::screen_line(int row) const {
  std::string line;
  for (int c = 1; c <= kColumns; ++c) line.push_back(char(cell(c, row) & 0xFF));
  return line;
}

}  // namespace emu
