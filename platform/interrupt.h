// The seam: the one way the system reaches BIOS, DOS and the mouse driver.
//
// Everything platform/ does is written against these few calls. The DOS
// backend (platform/dos) serves them from protected mode through the DPMI host
// or its own switch to real mode; the host backend (platform/host) serves them
// from the emulated PC. Both give the same register protocol, so the code on
// top is tested on the host exactly as it runs on DOS.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// Register record of a real-mode software interrupt. Only the low 16 bits of
// the 32-bit fields reach a real-mode service; the high halves come back as
// they went in.
struct Regs {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint16_t ds, es, flags;
};

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

// Raises real-mode software interrupt `vector` with all registers in and out.
void intr(uint8_t vector, Regs& r);

// The first megabyte of the PC, by linear address.
void conv_read(uint32_t linear, void* dst, size_t n);
void conv_write(uint32_t linear, const void* src, size_t n);

// A buffer in conventional memory for pointer arguments of DOS calls
// (ASCIIZ paths, the DTA, record buffers): segment, offset 0, this many bytes.
uint16_t transfer_segment();
size_t transfer_size();

// Segment of the running program's prefix (command tail at 80h).
uint16_t psp_segment();
// Real-mode segment of the running program's environment (0: none). Under
// a DPMI host PSP:2Ch holds a selector instead; the DOS backend then asks
// the host for the selector's base.
uint16_t environment_segment();

// Ends the program with an exit code; nothing after it runs.
[[noreturn]] void exit(uint8_t code);

// Takes back what a real-mode service left in `served` (any record with the
// same register names): only the low words of the 32-bit registers, the high
// halves staying as they went in, then DS, ES and the flags.
template <typename Served>
inline void take_service_result(Regs& r, const Served& served) {
  auto low = [](uint32_t before, uint32_t after) { return (before & 0xFFFF0000u) | (after & 0xFFFFu); };
  r.eax = low(r.eax, served.eax);
  r.ebx = low(r.ebx, served.ebx);
  r.ecx = low(r.ecx, served.ecx);
  r.edx = low(r.edx, served.edx);
  r.esi = low(r.esi, served.esi);
  r.edi = low(r.edi, served.edi);
  r.ebp = low(r.ebp, served.ebp);
  r.ds = served.ds;
  r.es = served.es;
  r.flags = served.flags;
}

// Convenience for the common case: a fresh record with AX set.
inline Regs regs_ax(uint16_t ax) {
  Regs r{};
  r.eax = ax;
  return r;
}

}  // namespace platform
