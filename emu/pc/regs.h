// The register record every service of the emulated PC works on, the flag
// bits under one set of names for the whole emu layer, and the one way a run
// stops early.
//
// A service reads its arguments from a Regs and leaves its results there;
// whoever has a CPU copies them back. Only the status flags (kStatusFlags)
// of a service's result are meant to reach the caller's FLAGS: a service
// never changes the trap, interrupt or IOPL bits of the program it serves.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace emu {

// FLAGS / EFLAGS bits.
constexpr uint32_t kCarryFlag = 0x0001;
constexpr uint32_t kZeroFlag = 0x0040;
constexpr uint32_t kTrapFlag = 0x0100;
constexpr uint32_t kInterruptFlag = 0x0200;
constexpr uint32_t kIopl3 = 0x3000;
constexpr uint32_t kNestedTask = 0x4000;
constexpr uint32_t kStatusFlags = 0x08D5;  // CF PF AF ZF SF OF: what services return

// Register record of a real-mode interrupt, the same layout as the seam's.
struct Regs {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
  uint16_t ds, es, flags;

  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  uint16_t bx() const { return static_cast<uint16_t>(ebx); }
  uint16_t cx() const { return static_cast<uint16_t>(ecx); }
  uint16_t dx() const { return static_cast<uint16_t>(edx); }
  uint16_t si() const { return static_cast<uint16_t>(esi); }
  uint16_t di() const { return static_cast<uint16_t>(edi); }
  uint8_t al() const { return static_cast<uint8_t>(eax); }
  uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(ebx); }
  uint8_t bh() const { return static_cast<uint8_t>(ebx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(ecx); }
  uint8_t ch() const { return static_cast<uint8_t>(ecx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(edx); }
  uint8_t dh() const { return static_cast<uint8_t>(edx >> 8); }

  static void set16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
  static void set_lo(uint32_t& r, uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
  static void set_hi(uint32_t& r, uint8_t v) { r = (r & 0xFFFF00FFu) | (uint32_t(v) << 8); }
  void set_ax(uint16_t v) { set16(eax, v); }
  void set_bx(uint16_t v) { set16(ebx, v); }
  void set_cx(uint16_t v) { set16(ecx, v); }
  void set_dx(uint16_t v) { set16(edx, v); }
  void set_si(uint16_t v) { set16(esi, v); }
  void set_di(uint16_t v) { set16(edi, v); }
  void set_al(uint8_t v) { set_lo(eax, v); }
  void set_ah(uint8_t v) { set_hi(eax, v); }
  void set_bl(uint8_t v) { set_lo(ebx, v); }
  void set_bh(uint8_t v) { set_hi(ebx, v); }
  void set_cl(uint8_t v) { set_lo(ecx, v); }
  void set_ch(uint8_t v) { set_hi(ecx, v); }
  void set_dl(uint8_t v) { set_lo(edx, v); }
  void set_dh(uint8_t v) { set_hi(edx, v); }

  // Carry out of a DOS call: set on error, cleared on success.
  void set_carry(bool error) { set_flag(kCarryFlag, error); }
  void set_zero(bool zero) { set_flag(kZeroFlag, zero); }
  bool carry() const { return flags & kCarryFlag; }
  bool zero() const { return flags & kZeroFlag; }

 private:
  void set_flag(uint32_t bit, bool on) { flags = uint16_t(on ? (flags | bit) : (flags & ~bit)); }
};

// The run cannot go on (a blocking read with nothing left to read, a CPU
// fault, a runaway program). The message says why, for the report.
class RunAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace emu
