#include "emu/pc/machine.h"

#include "emu/pc/bios/data_area.h"
#include "emu/pc/services.h"
#include "emu/pc/text.h"

namespace emu {
namespace {

void nothing(Machine&, Regs&) {}

// The vectors served in C++; the rest are noted.
const ServiceFunction kServices[] = {
    {0x08, nothing},  // timer tick hooks
    {0x10, int10_video},
    {0x16, int16_keyboard},
    {0x1A, int1a_clock},
    {0x1C, nothing},
    {0x20, [](Machine& m, Regs& r) { m.dos.int20(r); }},
    {0x21, [](Machine& m, Regs& r) { m.dos.int21(r); }},
    {0x27, [](Machine& m, Regs& r) { m.dos.int27(r); }},
    {0x28, nothing},  // DOS idle: nobody on it
    {0x33, [](Machine& m, Regs& r) { m.mouse.interrupt(r, m.step); }},
};

void write_rom_stubs(Memory& memory) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t stub[] = {0xCD, kServiceVector, uint8_t(v), 0xCF};
    memory.write(linear(kRomSegment, uint16_t(kRomStubOffset + 4 * v)), stub, sizeof stub);
  }
  memory.write8(linear(kRomSegment, kRomIretOffset), 0xCF);
}

}  // namespace

Machine::Machine(MachineOptions options) {
  mouse.present = options.mouse_driver && !options.null_mouse_vector;
  write_rom_stubs(memory);
  for (int v = 0; v < 256; ++v) set_vector(uint8_t(v), kRomSegment, uint16_t(kRomStubOffset + 4 * v));
  // No mouse driver: the vector leads to a bare IRET, as on a BIOS without
  // one, so a reset comes back with AX unchanged (0).
  if (!mouse.present) set_vector(0x33, kRomSegment, kRomIretOffset);
  if (options.null_mouse_vector) set_vector(0x33, 0, 0);
  init_bios_data(memory);
  video.clear();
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
  if (!dispatch(kServices, vector, *this, r)) note_unimplemented(vector, r);
}

void Machine::note(std::string text) {
  if (notes_.size() < kMaxNotes)
    notes_.push_back(std::move(text));
  else
    ++notes_left_out_;
}

void Machine::note_unimplemented(uint8_t vector, const Regs& r) {
  note("unimplemented INT " + hex(vector, 0) + "h AX=" + hex(r.ax(), 0) + "h");
}

}  // namespace emu
