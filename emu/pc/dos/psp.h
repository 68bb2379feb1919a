// The program segment prefix: the 256 bytes DOS puts before every program,
// its fields by name, and the one routine that writes a prefix (for a
// loaded program, for the prompt's own, for a host build's).
//
// The fields as MS-DOS 5 lays them out, offsets from the prefix's segment.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

class Memory;

namespace psp {
constexpr uint32_t kInt20 = 0x00;           // CD 20: INT 20h, where a RET to 0 goes
constexpr uint32_t kMemoryTop = 0x02;       // first segment beyond the program's block
constexpr uint32_t kCpmCall = 0x05;         // far call to DOS, for CP/M programs
constexpr uint32_t kTerminate = 0x0A;       // vectors 22h, 23h, 24h as they were
constexpr uint32_t kCtrlBreak = 0x0E;
constexpr uint32_t kCriticalError = 0x12;
constexpr uint32_t kParent = 0x16;          // the parent's prefix segment
constexpr uint32_t kJobFileTable = 0x18;    // 20 handles, FFh = not open
constexpr uint32_t kEnvironment = 0x2C;
constexpr uint32_t kJobFileCount = 0x32;
constexpr uint32_t kJobFilePointer = 0x34;  // far pointer to the table in use
constexpr uint32_t kPreviousPsp = 0x38;
constexpr uint32_t kDosVersion = 0x40;
constexpr uint32_t kDosCall = 0x50;         // INT 21h, RETF
constexpr uint32_t kFcb1 = 0x5C;
constexpr uint32_t kFcb2 = 0x6C;
constexpr uint32_t kTail = 0x80;            // length byte, the characters, CR
constexpr uint32_t kSize = 0x100;
constexpr uint16_t kJobFiles = 20;
constexpr size_t kMaxTail = 126;            // characters before the CR
}  // namespace psp

// What differs from one prefix to another.
struct PrefixFields {
  uint16_t memory_top = 0;
  uint16_t parent = 0;
  uint16_t environment = 0;
  uint32_t terminate = 0, ctrl_break = 0, critical_error = 0;  // segment << 16 | offset
  std::string tail;                                            // cut at kMaxTail
};

// Writes a whole prefix at `segment`: the fields given, and what DOS puts
// into every prefix (INT 20h, the CP/M call, the standard handles, DOS
// version 5.0, the INT 21h call, blank FCBs); every other byte 0.
void write_prefix(Memory& memory, uint16_t segment, const PrefixFields& fields);

}  // namespace emu
