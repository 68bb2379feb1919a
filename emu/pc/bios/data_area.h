// The BIOS data area at 0040:0000 (linear 400h): where the BIOS keeps the
// state programs read directly (video mode, cursor, keyboard ring, timer
// ticks), and the values a PC starts with.
//
// Offsets are from 0040:0000 (add kBiosData for a linear address). The
// services keep their state here and nowhere else, so a program that reads
// or writes these bytes and a program that calls the BIOS see one machine.
#pragma once

#include <cstdint>

namespace emu {

class Memory;

namespace bda {
constexpr uint32_t kEquipment = 0x10;
constexpr uint32_t kMemoryKb = 0x13;
constexpr uint32_t kShiftFlags = 0x17;          // two bytes (INT 16h 02h, 12h)
constexpr uint32_t kKeyboardHead = 0x1A;        // offset of the next key to read
constexpr uint32_t kKeyboardTail = 0x1C;        // offset where the next key goes
constexpr uint32_t kKeyboardRing = 0x1E;        // 16 words, one always unused
constexpr uint32_t kKeyboardRingEnd = 0x3E;
constexpr uint32_t kVideoMode = 0x49;
constexpr uint32_t kColumns = 0x4A;
constexpr uint32_t kPageSize = 0x4C;
constexpr uint32_t kPageStart = 0x4E;
constexpr uint32_t kCursorPos = 0x50;           // 8 pages of (column, row)
constexpr uint32_t kCursorShape = 0x60;         // end line, start line
constexpr uint32_t kActivePage = 0x62;
constexpr uint32_t kCrtcPort = 0x63;
constexpr uint32_t kTimerTicks = 0x6C;          // dword, since midnight
constexpr uint32_t kMidnightFlag = 0x70;        // byte, set when the count wraps
constexpr uint32_t kKeyboardStart = 0x80;       // the ring's bounds, as offsets
constexpr uint32_t kKeyboardEnd = 0x82;
constexpr uint32_t kRowsMinus1 = 0x84;
constexpr uint32_t kCharHeight = 0x85;
}  // namespace bda

// Writes what the BIOS leaves at start-up: a colour adapter in 80 x 25 text
// mode 3, 640 KB, an empty keyboard ring at 1Eh-3Eh. The timer ticks are the
// clock's (clock.h), the cursor position starts at 0, 0.
void init_bios_data(Memory& memory);

}  // namespace emu
