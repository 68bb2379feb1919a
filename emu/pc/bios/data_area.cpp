/*
 * Fills in the BIOS data area's start-up values through two small writers that add kBiosData to
 * each offset.
 */
#include "emu/pc/bios/data_area.h"

#include "emu/pc/bios/video.h"
#include "emu/pc/memory.h"

namespace emu {

void init_bios_data(Memory& memory) {
  auto byte = [&](uint32_t offset, uint8_t v) { memory.write8(kBiosData + offset, v); };
  auto word = [&](uint32_t offset, uint16_t v) { memory.write16(kBiosData + offset, v); };
  word(bda::kEquipment, 0x0021);  // 80x25 colour, floppy
  word(bda::kMemoryKb, 640);
  // Head equal to tail is what marks the ring as empty.
  word(bda::kKeyboardHead, bda::kKeyboardRing);
  word(bda::kKeyboardTail, bda::kKeyboardRing);
  word(bda::kKeyboardStart, bda::kKeyboardRing);
  word(bda::kKeyboardEnd, bda::kKeyboardRingEnd);
  byte(bda::kVideoMode, 3);
  word(bda::kColumns, kColumns);
  // A page holds 80 * 25 * 2 = 4000 bytes of cells, rounded up to 4096.
  word(bda::kPageSize, 4096);
  word(bda::kPageStart, 0);
  word(bda::kCursorShape, 0x0607);  // lines 6 to 7
  byte(bda::kActivePage, 0);
  word(bda::kCrtcPort, 0x3D4);
  byte(bda::kRowsMinus1, kRows - 1);
  word(bda::kCharHeight, 16);
}

}  // namespace emu
