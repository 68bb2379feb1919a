// INT 31h, the DPMI host's services, one handler per function, grouped by
// area in the files beside this one, each with its table at the bottom:
//   descriptors.cpp   0000h-000Ch  LDT descriptors
//   dos_memory.cpp    0100h-0102h  DOS memory blocks with their selectors
//   vectors.cpp       0200h-0205h  real-mode vectors, protected-mode vectors
//                                  and exception handlers
//   translation.cpp   0300h-0306h  calls into real mode
//   information.cpp   0400h, 0500h-0503h, 06xxh, 07xxh, 09xxh
// runner.h lists the choices the host makes where DPMI 0.9 leaves one.
//
// Every handler gets the client's registers at the call and answers through
// Int31Call: ok() clears CF, fail(code) sets it with AX = the DPMI error
// code. The flags go where the client's IRET takes them from (the frame of
// a handler of its own that passed the call on, or EFLAGS). A function no
// table has is noted in the report and fails with 8001h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emu/cpu/engine.h"

namespace emu::cpu::int31 {

// DPMI error codes.
constexpr uint16_t kUnsupported = 0x8001;
constexpr uint16_t kDescriptorUnavailable = 0x8011;
constexpr uint16_t kLinearMemoryUnavailable = 0x8013;
constexpr uint16_t kCallbackUnavailable = 0x8015;
constexpr uint16_t kInvalidValue = 0x8021;
constexpr uint16_t kInvalidSelector = 0x8022;
constexpr uint16_t kInvalidHandle = 0x8023;

struct Call {
  Runner::Engine& e;
  CpuState s;              // the client's registers at the call
  uint32_t frame_at;       // its interrupt frame when a handler passed the call on, else 0

  uint16_t ax() const { return uint16_t(s.eax); }
  uint16_t bx() const { return uint16_t(s.ebx); }
  uint16_t cx() const { return uint16_t(s.ecx); }
  uint16_t dx() const { return uint16_t(s.edx); }
  uint8_t bl() const { return uint8_t(s.ebx); }
  uint8_t cl() const { return uint8_t(s.ecx); }
  uint8_t ch() const { return uint8_t(s.ecx >> 8); }
  void set16(int reg, uint16_t v) { e.put(reg, v); }
  void ok() { e.merge_status(0, kCarryFlag, e.pm_frame_flags(frame_at)); }
  void fail(uint16_t code) {
    set16(UC_X86_REG_AX, code);
    e.merge_status(kCarryFlag, kCarryFlag, e.pm_frame_flags(frame_at));
  }
  // ES:(E)DI, linear: the buffer of the functions that take one.
  uint32_t buffer() { return e.segment_base(s.es) + (e.dpmi.big ? s.edi : (s.edi & 0xFFFF)); }
};

using Handler = void (*)(Call&);

struct Function {
  uint16_t ax;
  Handler handler;
};

// One area's table.
struct Area {
  const Function* functions;
  size_t count;
  template <size_t N>
  constexpr Area(const Function (&table)[N]) : functions(table), count(N) {}
};

extern const Area kDescriptors, kDosMemory, kVectors, kTranslation, kInformation;

}  // namespace emu::cpu::int31
