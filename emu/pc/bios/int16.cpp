// INT 16h: the BIOS keyboard service over the ring buffer (bios/keyboard.h).
//
// 00h/01h, the functions of the first keyboards, report a key of the grey
// block (character E0h, a scan code) as the plain key (character 0);
// 10h/11h give it as it is.
#include <string>

#include "emu/pc/bios/data_area.h"
#include "emu/pc/machine.h"
#include "emu/pc/services.h"
#include "emu/pc/text.h"

namespace emu {
namespace {

uint16_t as_standard(uint16_t key) { return (key & 0xFF) == 0xE0 && (key >> 8) ? uint16_t(key & 0xFF00) : key; }
uint16_t as_asked(const Regs& r, uint16_t key) { return r.ah() < 0x10 ? as_standard(key) : key; }

// 00h/10h: waits for a key and takes it; with none left to come, the run
// ends (a wait that nothing can end).
void read_key(Machine& m, Regs& r) {
  std::optional<uint16_t> key = m.keyboard.take();
  if (!key)
    throw RunAborted("keyboard read (INT 16h AH=" + hex(r.ah(), 2) + "h) with no keystroke left in the script");
  r.set_ax(as_asked(r, *key));
}

// 01h/11h: ZF set when no key waits, else the key in AX, left in the ring.
// A program that keeps asking with nothing left to come ends the run, as a
// read would.
void key_status(Machine& m, Regs& r) {
  std::optional<uint16_t> key = m.keyboard.peek();
  if (!key && m.keyboard.polled_dry())
    throw RunAborted("keyboard polled " + std::to_string(Keyboard::kEmptyPollLimit) + " times in a row (INT 16h AH=" +
                     hex(r.ah(), 2) + "h) with no keystroke left in the script");
  r.set_zero(!key);
  if (key) r.set_ax(as_asked(r, *key));
}

// 02h: the shift flags; 12h: both bytes of them.
void shift_flags(Machine& m, Regs& r) { r.set_al(m.memory.read8(kBiosData + bda::kShiftFlags)); }
void extended_shift_flags(Machine& m, Regs& r) {
  shift_flags(m, r);
  r.set_ah(m.memory.read8(kBiosData + bda::kShiftFlags + 1));
}

// 05h: CX stored at the tail of the ring; AL 0 stored, 1 the ring was full.
void store_key(Machine& m, Regs& r) { r.set_al(m.keyboard.store(r.cx()) ? 0 : 1); }

const ServiceFunction kFunctions[] = {
    {0x00, read_key},   {0x01, key_status}, {0x02, shift_flags},          {0x05, store_key},
    {0x10, read_key},   {0x11, key_status}, {0x12, extended_shift_flags},
};

}  // namespace

void int16_keyboard(Machine& m, Regs& r) {
  if (!dispatch(kFunctions, r.ah(), m, r)) m.note_unimplemented(0x16, r);
}

}  // namespace emu
