// INT 16h: the BIOS keyboard service over a scripted queue of keystrokes.
#include "emu/pc/machine.h"

namespace emu {
namespace {

// The non-extended functions report E0h-prefixed keys as plain ones.
uint16_t as_standard(uint16_t key) { return (key & 0xFF) == 0xE0 && (key >> 8) ? uint16_t(key & 0xFF00) : key; }

}  // namespace

void Machine::int16_keyboard(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      if (keys.empty())
        throw RunAborted("keyboard read (INT 16h AH=" + std::to_string(r.ah()) +
                         "h) with no keystroke left in the script");
      uint16_t key = keys.front();
      keys.pop_front();
      r.set_ax(r.ah() == 0x00 ? as_standard(key) : key);
      return;
    }
    case 0x01:
    case 0x11:
      r.set_zero(keys.empty());
      if (!keys.empty()) r.set_ax(r.ah() == 0x01 ? as_standard(keys.front()) : keys.front());
      return;
    case 0x02:
      r.set_al(memory.read8(kBiosData + bda::kShiftFlags));
      return;
    case 0x12:
      r.set_al(memory.read8(kBiosData + bda::kShiftFlags));
      r.set_ah(memory.read8(kBiosData + bda::kShiftFlags + 1));
      return;
    default:
      unimplemented(0x16, r);
  }
}

}  // namespace emu
