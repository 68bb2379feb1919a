// The real-mode call record of INT 31h 0300h-0302h (DPMI 0.9), as it lies
// in the client's memory: 32h bytes, little-endian. The host copies it
// between guest memory and this struct byte for byte, so the layout is
// checked here at compile time (the extender's own view of the same record
// is platform/dos/image.h's RealModeCall). Every field lies at its natural
// alignment, so the struct needs no packing (its fields can be bound to
// references, which the register lists in engine.h do); only its size
// rounds up past the record, and copies take kRecordSize bytes.
//
// On the way back only EDI..GS are written: the record's CS:IP and SS:SP
// stay as the client gave them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu::cpu {

struct RealModeRecord {
  uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
  uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record is copied byte for byte");
static_assert(offsetof(RealModeRecord, edi) == 0x00 && offsetof(RealModeRecord, esi) == 0x04 &&
              offsetof(RealModeRecord, ebp) == 0x08 && offsetof(RealModeRecord, reserved) == 0x0C &&
              offsetof(RealModeRecord, ebx) == 0x10 && offsetof(RealModeRecord, edx) == 0x14 &&
              offsetof(RealModeRecord, ecx) == 0x18 && offsetof(RealModeRecord, eax) == 0x1C);
static_assert(offsetof(RealModeRecord, flags) == 0x20 && offsetof(RealModeRecord, es) == 0x22 &&
              offsetof(RealModeRecord, ds) == 0x24 && offsetof(RealModeRecord, fs) == 0x26 &&
              offsetof(RealModeRecord, gs) == 0x28 && offsetof(RealModeRecord, ip) == 0x2A &&
              offsetof(RealModeRecord, cs) == 0x2C && offsetof(RealModeRecord, sp) == 0x2E &&
              offsetof(RealModeRecord, ss) == 0x30);
constexpr size_t kRecordSize = 0x32;
static_assert(offsetof(RealModeRecord, ss) + 2 == kRecordSize && sizeof(RealModeRecord) >= kRecordSize);

// The part the host writes back: everything before IP.
constexpr size_t kRecordResults = offsetof(RealModeRecord, ip);

}  // namespace emu::cpu
